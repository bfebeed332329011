#include "platform/host/host.h"
#include "src/sn_main.h"

int main() {
  platform::HostSession host;
  if (!host.ok()) return host.status();
  eck::run_checker();
  return 0;
}
