/*
 * Turns macros into text and text back into macros, one function for each direction. Both reject
 * bad arguments before they touch a file, then read the input, convert it in memory and write the
 * result last, so an earlier error produces no output. Both return 2 for a usage error, 1 for a
 * failed read, conversion or write, and 0 otherwise. The assembling side also measures the title
 * header of its result, to tell a macro that has only a title from one with commands.
 */
#include "app/tools.h"
#include "host/image_file.h"
#include "macro/macro_text.h"
#include "platform/quote_name.h"

#include <cstdio>
#include <string>

namespace app {
namespace {

// The size of the title header at the front of a macro, 0 without one.
std::size_t headerSize(const std::vector<std::uint8_t>& bytes)
{
    if (bytes.size() < 2 || bytes[0] != 0xFF || bytes[1] != 0xFF)
        return 0;
    // The third byte counts the title's bytes: FF FF 05 gives 3 + 5 = 8. The minimum keeps the
    // result inside a macro cut off within its title, and a bare FF FF counts as 2.
    return bytes.size() < 3 ? 2 : std::min(bytes.size(), std::size_t{3} + bytes[2]);
}

} // namespace

int dumpCommand(const std::vector<std::string_view>& args)
{
    // The emptiness test comes before args[0][0] is read. A lone "-" has size 1 and so passes as a
    // macro name.
    if (args.size() != 1 || args[0].empty() || (args[0].size() > 1 && args[0][0] == '-')) {
        reportError("dump", args.empty() ? "no macro given (daubery dump MACRO)"
                                         : "takes one macro and no options (see daubery dump --help)");
        return 2;
    }
    std::string name(args[0]);
    std::vector<std::uint8_t> bytes;
    std::string error = readMacroArgument(name, &bytes);
    if (!error.empty()) {
        reportError("dump", error);
        return 1;
    }
    std::string text = macro::dumpMacro(bytes);
    // The flush belongs to the check: stdout is buffered, so a full disk or closed pipe may show
    // only when the buffer is written out.
    if (std::fwrite(text.data(), 1, text.size(), stdout) != text.size() || std::fflush(stdout) != 0) {
        reportError("dump", "cannot write the text to standard output");
        return 1;
    }
    return 0;
}

int asmCommand(const std::vector<std::string_view>& args)
{
    std::string input;
    std::string output;
    bool quiet = false;
    for (std::size_t i = 0; i < args.size(); ++i) {
        std::string_view arg = args[i];
        if (arg == "-o" || arg == "--output") {
            if (i + 1 >= args.size()) {
                reportError("asm", "-o needs a file name (see daubery asm --help)");
                return 2;
            }
            // Taking the value here skips it in the loop, so a name that starts with '-' is still
            // accepted after -o.
            output = args[++i];
        } else if (arg == "--quiet" || arg == "-q") {
            quiet = true;
        } else if (arg.size() > 1 && arg[0] == '-') {
            reportError("asm", "unknown option " + platform::quotedName(arg) + " (see daubery asm --help)");
            return 2;
        } else if (input.empty()) {
            input = arg;
        } else {
            reportError("asm", "more than one text given (see daubery asm --help)");
            return 2;
        }
    }
    if (input.empty() || output.empty()) {
        reportError("asm", input.empty() ? "no text given (daubery asm TEXT -o MACRO.bcm)"
                                         : "no output given (-o MACRO.bcm)");
        return 2;
    }
    std::vector<std::uint8_t> textBytes;
    std::string error = host::readInputFile(input, &textBytes);
    if (!error.empty()) {
        reportError("asm", "cannot read " + platform::quotedName(input) + ": " + error);
        return 1;
    }
    macro::AssembleResult result = macro::assembleMacro({reinterpret_cast<const char*>(textBytes.data()), textBytes.size()});
    if (!result.ok) {
        // file:line:column as editors read it; a name that needs quoting for one line is quoted.
        const std::string quoted = platform::quotedName(input);
        const bool plain = quoted.size() == input.size() + 2;
        std::fprintf(stderr, "%s:%s\n", plain ? input.c_str() : quoted.c_str(), result.error.c_str());
        return 1;
    }
    // Must come before the title check below: for empty bytes headerSize gives 0, which equals the
    // size, and the result would pass as a macro with only a title.
    if (result.bytes.empty()) {
        reportError("asm", platform::quotedName(input) + " holds no command and no title: there is no macro to write");
        return 1;
    }
    if (headerSize(result.bytes) == result.bytes.size() && !quiet)
        reportWarning("asm", platform::quotedName(input) + " holds no command: the macro has only its title");
    error = host::writeOutputFile(output, result.bytes);
    if (!error.empty()) {
        reportError("asm", "cannot write " + platform::quotedName(output) + ": " + error);
        return 1;
    }
    return 0;
}

} // namespace app
