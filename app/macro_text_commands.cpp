#include "app/tools.h"
#include "host/image_file.h"
#include "macro/macro_text.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>

namespace app {
namespace {

bool readWholeFile(const std::string& path, std::string* out, std::string* error)
{
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        *error = std::strerror(errno);
        return false;
    }
    out->assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    if (in.bad()) {
        *error = "read error";
        return false;
    }
    return true;
}

} // namespace

int dumpCommand(const std::vector<std::string_view>& args)
{
    if (args.size() != 1 || args[0].empty() || args[0][0] == '-') {
        std::fputs("usage: daubery dump MACRO.bcm\n", stderr);
        return 2;
    }
    std::string path(args[0]);
    std::string bytes;
    std::string error;
    if (!readWholeFile(path, &bytes, &error)) {
        std::fprintf(stderr, "daubery dump: cannot read '%s': %s\n", path.c_str(), error.c_str());
        return 1;
    }
    std::string text = macro::dumpMacro(
        {reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()});
    std::fwrite(text.data(), 1, text.size(), stdout);
    return 0;
}

int asmCommand(const std::vector<std::string_view>& args)
{
    std::string input;
    std::string output;
    for (std::size_t i = 0; i < args.size(); ++i) {
        if ((args[i] == "-o" || args[i] == "--output") && i + 1 < args.size())
            output = args[++i];
        else if (input.empty() && !args[i].empty() && args[i][0] != '-')
            input = args[i];
        else
            input.clear(), output.clear(), i = args.size();
    }
    if (input.empty() || output.empty()) {
        std::fputs("usage: daubery asm TEXT -o MACRO.bcm\n", stderr);
        return 2;
    }
    std::string text;
    std::string error;
    if (!readWholeFile(input, &text, &error)) {
        std::fprintf(stderr, "daubery asm: cannot read '%s': %s\n", input.c_str(), error.c_str());
        return 1;
    }
    macro::AssembleResult result = macro::assembleMacro(text);
    if (!result.ok) {
        std::fprintf(stderr, "%s:%s\n", input.c_str(), result.error.c_str());
        return 1;
    }
    std::string writeError = host::writeFileAtomically(output, result.bytes.data(), result.bytes.size());
    if (!writeError.empty()) {
        std::fprintf(stderr, "daubery asm: cannot write '%s': %s\n", output.c_str(), writeError.c_str());
        return 1;
    }
    return 0;
}

} // namespace app
