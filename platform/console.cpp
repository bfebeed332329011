#include "platform/console.h"

#include "platform/services.h"

namespace platform {

void write_text(std::string_view bytes) {
  if (services().console) services().console->write_text(bytes);
}

}  // namespace platform
