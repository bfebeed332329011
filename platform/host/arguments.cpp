// Host names on Linux are the bytes as they are: the arguments and the
// paths of the C++ file system library hold them unchanged.
#include "platform/host/host_services.h"

namespace platform {

std::vector<std::string> host_arguments(int argc, char** argv) { return {argv, argv + argc}; }

std::filesystem::path host_path(const std::string& host_name) { return std::filesystem::path(host_name); }

std::string host_string(const std::filesystem::path& path) { return path.string(); }

}  // namespace platform
