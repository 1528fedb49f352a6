/*
 * Turns a macro argument into checked bytes, trying the file system first and the art list second,
 * and prints the tools' one-line errors and warnings to stderr.
 */
#include "app/tools.h"
#include "host/art_list.h"
#include "host/headless_render.h"
#include "host/image_file.h"
#include "platform/quote_name.h"

#include <cstdio>
#include <cerrno>
#include <optional>
#include <sys/stat.h>

namespace app {

void reportError(std::string_view tool, const std::string& message)
{
    // A string_view need not end in a zero byte, so the precision bounds what is printed.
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
    // lstat does not follow links, so a dangling link counts as present and skips the art list, as
    // does any failure other than ENOENT.
    if (name != "-" && ::lstat(name.c_str(), &st) != 0 && errno == ENOENT) {
        // Not a file here: a piece of the art list by its file name or title.
        std::optional<std::string> art = host::findArtByName(name);
        if (!art)
            return "cannot open " + platform::quotedName(name) +
                   ": no such file, and no art of that name (see daubery list)";
        path = *art;
    }
    std::string error = host::readInputFile(path, bytes);
    // Quotes the argument as typed, even when the art list supplied the path.
    if (!error.empty())
        return "cannot read " + platform::quotedName(name) + ": " + error;
    std::string notMacro = host::checkMacroBytes(*bytes);
    if (!notMacro.empty())
        return platform::quotedName(name) + " " + notMacro;
    return {};
}

} // namespace app
