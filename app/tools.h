#pragma once
// The headless tools of the daubery program. Each returns the process's exit code:
// 0 done, 1 the input could not be used, 2 a usage error; errors go to stderr as
// one line each.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace app {

int renderCommand(const std::vector<std::string_view>& args);
int dumpCommand(const std::vector<std::string_view>& args);
int asmCommand(const std::vector<std::string_view>& args);

// `render --contact-sheet OUT MACRO...`; `screen` is the screen each is played for.
int contactSheetCommand(const std::string& output, const std::vector<std::string>& macros, int screenWidth,
                        int screenHeight);

// A macro named on the command line: an existing path, "-" for standard input, or
// the file name or title of a piece in the art list. Reads its bytes once and checks
// they are a macro; on failure gives one line for the user ("cannot read 'x': is a
// folder").
std::string readMacroArgument(const std::string& name, std::vector<std::uint8_t>* bytes);

// "daubery TOOL: MESSAGE" on stderr.
void reportError(std::string_view tool, const std::string& message);
void reportWarning(std::string_view tool, const std::string& message);

} // namespace app
