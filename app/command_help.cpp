/*
 * Keeps the command line's help as text fixed at compile time and prints it to a stream the caller
 * picks. One table ties a command's name to its one-line summary and its full page: the general
 * help walks the table for the summaries, and a command's help looks up one row and writes its
 * page. Ranges, defaults and exit codes are typed out as text, so a change to a command's options
 * has to be made in its page too, and for some of them in the general help.
 */
#include "app/command_help.h"
#include "app/paint_command.h"

#include <string_view>

namespace app {
namespace {

// Views only: a row owns nothing, and what it points at must last as long as the program, as
// string literals do.
struct CommandHelp {
    std::string_view name;
    std::string_view summary;  // one line for the program's overview
    std::string_view page;     // the full page
};

// The raw literal is printed exactly as it stands. The text starts right after the opening
// parenthesis, which avoids an empty first line, and may hold quotes, but a closing parenthesis
// directly followed by a quote would end it. The contact sheet runs this same command with
// --format ppm, --screen and --quiet, so the program itself depends on those options.
constexpr std::string_view kRenderPage =
    R"(usage: daubery render MACRO -o OUT [options]
       daubery render MACRO --video OUT.mp4|OUT.webm|OUT.gif [options]
       daubery render MACRO --frames DIR [--force] [options]
       daubery render --contact-sheet OUT.png MACRO... [--screen WxH]

Plays MACRO headless on the document the saver makes for the screen and writes
the finished picture. MACRO is the path of a macro file, "-" for standard input,
or the file name or title of a piece in the art list ("Evening Lake"; see
daubery list). A macro is read once, from its start, and may be a pipe or a
FIFO; one larger than 256 MB is refused.

Picture:
  -o OUT           write the picture to OUT: .png or .ppm (lossless), or .bmp
                   (the saver's 8-bit bitmap export); "-" is standard output and
                   needs --format. A link is written through to its target,
                   a device or FIFO is written as it stands, and a file is
                   replaced only once the new one is complete.
  --format F       png, ppm or bmp, whatever the name of OUT says
  --screen WxH     the screen the saver runs on, 1 to 16384 each way
                   (default 800x600)
  --percent P      the share of the screen the picture covers (default 100); the
                   saver uses 40 to 100 and so does render: a value outside is
                   clamped with a warning
  --view V         document (default): the picture alone; screen: the whole
                   screen as the saver window shows it after the macro
  --depth D        with --view screen: 24 (default), 8 or 4 bits per pixel
  --quiet          no warnings and no progress bar; errors are still shown

Time-lapse (sampled on the clock of the macro's work: every stroke, fill and
gradient takes its share of the time; it starts with the black screen, leaves
out frames that show no change and holds the finished picture for 2 seconds):
  --video OUT      a video made by the ffmpeg program: .mp4 (H.264), .webm (VP9)
                   or .gif
  --frames DIR     the frames as DIR/frame-000000.png, frame-000001.png, ...;
                   a folder that already holds frames is refused
  --force          with --frames: remove the frames already in DIR first
  --seconds S      seconds of painting, 1 to 3600 (default 20)
  --fps F          frames per second, 1 to 120 (default 30)

Contact sheet:
  --contact-sheet OUT.png MACRO...
                   one picture of every MACRO in a grid, each with its title;
                   --screen sets the screen each one is played for (default
                   320x240)

A progress bar shows on standard error when a render takes more than a second
and standard error is a terminal.

Exit status:
  0  written; also when the macro stopped early at a command it cannot read
     (a warning says where and why)
  1  the macro could not be read or played, or the output could not be written
  2  a usage error: an unknown option, a value out of its range, an option
     that has no effect with the others given
)";

// This page and the one for asm describe a round trip, so reword them together. The 256 MB limit
// is typed separately here, in the render and asm pages, and in the general help.
constexpr std::string_view kDumpPage =
    R"(usage: daubery dump MACRO

Prints MACRO in its text form: the title, one command per line with every field
as stored in the file, and a closing comment that says where and why the stream
ended. MACRO is a path, "-" for standard input, or a name from the art list; it
is read once and one larger than 256 MB is refused. daubery asm turns the text
back into the same bytes.

Exit status:
  0  printed
  1  MACRO cannot be read, is empty, is a folder, or is not a macro (a text
     file, or bytes whose first command is none the file format carries)
  2  a usage error
)";

constexpr std::string_view kAsmPage =
    R"(usage: daubery asm TEXT -o MACRO.bcm

Writes a macro from its text form (what daubery dump prints). TEXT is a path or
"-" for standard input, at most 256 MB; -o - writes the macro to standard
output. Assembling a dump gives the file back byte for byte up to the end of its
last readable command. Errors name the line and column; nothing is written then.
A text that holds a title but no command gives a macro with nothing to play and
a warning (--quiet leaves it out).

Options:
  -o OUT        where to write the macro (a link is written through, a file is
                replaced only once the new one is complete)
  --quiet       no warnings

Exit status:
  0  written
  1  TEXT cannot be read, holds an error, holds nothing at all, or the macro
     cannot be written
  2  a usage error
)";

// Matches listCommand: three fields separated by tabs, status 2 for any argument, and 0 even with
// an empty list. Scripts may split on the tabs, so the order of the fields is part of the promise.
constexpr std::string_view kListPage =
    R"(usage: daubery list

Prints the art list as the saver builds it, one piece a line: its display name,
its selected flag (1 or 0) and its path, separated by tabs. The art comes from
the install folder, the user's art folder ($XDG_DATA_HOME/daubery/art) and the
folders the settings name. Nothing is written.

Exit status:
  0  printed (also when there is no art: a line on standard error says so)
  2  a usage error
)";

// configCommand reads these options. It tests the minutes against host::kMinIdleMinutes and
// host::kMaxIdleMinutes and leaves the percentage to host::pressOk, so new limits there have to be
// written here by hand.
constexpr std::string_view kConfigPage =
    R"(usage: daubery config [--select NAME...] [--deselect NAME...] [--select-all]
                      [--deselect-all] [--percent P] [--delay S] [--paint-seconds S]
                      [--idle-minutes N] [--same-picture on|off]

Changes the settings as the configuration dialog's OK does. NAME is a piece's
display name or file name (letter case ignored; see daubery list). Without
options it prints the settings instead: the settings file, the percentage, the
painting time, the pause, SamePicture, IdleMinutes, the art folders and every
piece with its selected flag (1 or 0), and writes nothing.

Options:
  --select NAME...    select the pieces to play
  --deselect NAME...  leave them out
  --select-all, --deselect-all
  --percent P         the share of the screen the picture covers, 40 to 100
                      (default 100)
  --delay S           seconds a finished picture stays, 0 or more (default 15)
  --paint-seconds S   seconds a piece is painted over, 0 or more; 0 paints as
                      fast as it can (default 60)
  --idle-minutes N    minutes without input before daubery idle starts the
                      saver, 1 to 1440 (default 10)
  --same-picture on|off
                      on: every monitor plays the same piece, each at its own
                      size; off: each monitor its own piece (default off)

Exit status:
  0  saved, or printed
  1  no art, or no art of that name
  2  a usage error, or a percentage outside 40 to 100
)";

// idleCommand counts in seconds, so --minutes 10 becomes 600, and the last of --minutes and
// --seconds wins. Both ranges end at the same length of time: 1440 * 60 = 86400 seconds.
constexpr std::string_view kIdlePage =
    R"(usage: daubery idle [--minutes N]

On Wayland: waits until the computer has been left alone for N minutes, then
starts the saver (daubery /s) and ends it when the user comes back; then waits
again, until it is stopped. It asks the compositor through ext-idle-notify-v1,
or KDE's org_kde_kwin_idle, so an application that holds the screen awake (a
video playing) keeps the saver away. A compositor with neither protocol is said
in one line; use its own idle settings, or swayidle, instead.

Options:
  --minutes N   1 to 1440 (default: the IdleMinutes setting, itself 10 unless
                changed with the dialog or daubery config --idle-minutes)
  --seconds S   S seconds instead, 1 to 86400, for trying it out

To start it with the session, copy daubery-idle.desktop from
<prefix>/share/daubery/ into ~/.config/autostart/.

Exit status:
  0  stopped by a signal
  1  no compositor, no idle protocol, or the compositor went away
  2  a usage error
)";

constexpr std::string_view kHelpPage =
    R"(usage: daubery help [COMMAND]

Prints the help of COMMAND (the same as daubery COMMAND --help), or the
program's overview.
)";

// The row order is the order of the command list in the general help. The table is constexpr, so
// each page must be a compile-time constant declared before it. A command without a row is missing
// from that list and has no page.
constexpr CommandHelp kHelp[] = {
    {"render", "play a macro headless; write the picture, a time-lapse or a contact sheet", kRenderPage},
    {"dump", "print a macro in its text form", kDumpPage},
    {"asm", "write a macro from its text form", kAsmPage},
    {"list", "print the art list: display name, selected flag and path", kListPage},
    {"config", "print the settings, or change them as the configuration dialog does", kConfigPage},
    {"paint", "write a macro that paints a PNG or JPEG picture", kPaintHelpPage},
    {"idle", "on Wayland: start the saver when the user has been idle", kIdlePage},
    {"help", "print the help of a command", kHelpPage},
};

// Exact match in which letter case counts: "render" is found, "Render" and an empty text are not.
// The result points into kHelp, so it stays valid and must not be freed; null means no such
// command.
const CommandHelp* findHelp(std::string_view command)
{
    for (const auto& help : kHelp)
        if (help.name == command)
            return &help;
    return nullptr;
}

} // namespace

// Only the command list in the middle follows kHelp. The defaults and ranges under "The most used"
// repeat those of the render page and have to be kept in step with it.
void printProgramHelp(std::FILE* out)
{
    std::fputs("usage: daubery COMMAND [ARGS...]\n"
               "       daubery /s | /p ID | /l ID | /c | /a ID | --root | --window-id ID | --window   (the saver)\n"
               "               [--percent P] [--delay S] [--paint-seconds S] [--art DIR]... [--depth 8|4]\n"
               "               [--same]   (the same piece on every monitor)\n"
               "               [--wayland | --x11]\n"
               "       daubery --help | -h | --version\n"
               "\n"
               "Commands:\n",
               out);
    // A string_view need not end in a null byte, so %.*s is given its length, as an int. Names are
    // padded to 8 columns: with 2 blanks before and 1 after, the summaries line up 11 columns in
    // while no name is longer than 8.
    for (const auto& help : kHelp)
        std::fprintf(out, "  %-8.*s %.*s\n", static_cast<int>(help.name.size()), help.name.data(),
                     static_cast<int>(help.summary.size()), help.summary.data());
    std::fputs("\n"
               "The most used:\n"
               "  daubery render MACRO -o OUT.png|.ppm|.bmp [--screen WxH] [--percent P]\n"
               "          --screen 1..16384 each way (default 800x600), --percent 40..100\n"
               "          (default 100), --view document|screen (default document)\n"
               "  daubery render MACRO --video OUT.mp4 [--seconds S] [--fps F]\n"
               "          --seconds 1..3600 (default 20), --fps 1..120 (default 30)\n"
               "  A macro larger than 256 MB is refused.\n"
               "\n"
               "daubery help COMMAND, or daubery COMMAND --help, gives a command's options with\n"
               "their defaults and ranges.\n"
               "\n"
               "Exit status: 0 done, 1 the input or output could not be used (one line on\n"
               "standard error says why), 2 a usage error.\n",
               out);
}

// Writes nothing when the name is unknown, so the caller is free to print its own error.
bool printCommandHelp(std::string_view command, std::FILE* out)
{
    const CommandHelp* help = findHelp(command);
    if (!help)
        return false;
    // fwrite takes the length from the view, needs no terminating null byte, and gives a '%' in
    // the page no special meaning.
    std::fwrite(help->page.data(), 1, help->page.size(), out);
    return true;
}

// The scan begins at 2 because argv[0] is the program and argv[1] the command, so "daubery --help"
// gives false here. Position does not matter after that: "daubery render x --screen -h" asks for
// help too.
bool asksForHelp(int argc, char** argv)
{
    for (int i = 2; i < argc; ++i) {
        std::string_view arg = argv[i];
        if (arg == "--help" || arg == "-h")
            return true;
    }
    return false;
}

} // namespace app
