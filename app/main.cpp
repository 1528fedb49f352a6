// The daubery program: saver modes and the headless tools.

#include <cstdio>
#include <cstring>
#include <string_view>

namespace {

void printUsage(std::FILE* out)
{
    std::fputs("usage: daubery render MACRO.bcm -o OUT [--screen WxH] [--percent P]\n"
               "                      [--view document|screen] [--depth 24|8|4]\n"
               "       daubery dump MACRO.bcm\n"
               "       daubery asm TEXT -o MACRO.bcm\n"
               "       daubery --help | --version\n",
               out);
}

} // namespace

int main(int argc, char** argv)
{
    if (argc >= 2) {
        std::string_view arg = argv[1];
        if (arg == "--version") {
            std::printf("daubery %s\n", DAUBERY_VERSION);
            return 0;
        }
        if (arg == "--help" || arg == "-h") {
            printUsage(stdout);
            return 0;
        }
    }
    printUsage(stderr);
    return 2;
}
