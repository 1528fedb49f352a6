#include "app/tools.h"
#include "host/image_file.h"

#include <cstdio>
#include <sys/stat.h>

namespace app {

void reportError(std::string_view tool, const std::string& message)
{
    std::fprintf(stderr, "daubery %.*s: %s\n", static_cast<int>(tool.size()), tool.data(), message.c_str());
}

void reportWarning(std::string_view tool, const std::string& message)
{
    std::fprintf(stderr, "daubery %.*s: warning: %s\n", static_cast<int>(tool.size()), tool.data(),
                 message.c_str());
}

std::string readMacroArgument(const std::string& name, std::vector<std::uint8_t>* bytes)
{
    std::string path = name;
    struct stat st;
    if (name != "-" && ::stat(name.c_str(), &st) != 0 && errno == ENOENT) {
        return "cannot open '" + name + "': no such file";
    }
    std::string error = host::readInputFile(path, bytes);
    if (!error.empty())
        return "cannot read '" + name + "': " + error;
    return {};
}

} // namespace app
