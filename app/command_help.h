#pragma once
// The help of the program and of each of its commands: `daubery help CMD`,
// `daubery CMD --help` and `daubery CMD -h` print the command's page.

#include <cstdio>
#include <string_view>

namespace app {

// The program's overview: every command in one line, the exit codes.
void printProgramHelp(std::FILE* out);
// The page of `command`; false when there is none.
bool printCommandHelp(std::string_view command, std::FILE* out);
// True when an argument after the command is --help or -h.
bool asksForHelp(int argc, char** argv);

} // namespace app
