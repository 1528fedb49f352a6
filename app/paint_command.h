/*
 * Declares the entry point of the paint command and keeps its help page beside it. The page is
 * plain text that neither sets nor checks a value: parsing and limits are in paint_command.cpp, so
 * a change to an option there has to be repeated here by hand.
 */
#pragma once
// `daubery paint`: returns the exit code (0 written, 1 the picture could not be
// used, 2 a usage error); errors go to stderr as one line each.

#include <string_view>
#include <vector>

namespace app {

// The raw string is printed as it stands, so line breaks and indentation count, and the text
// starts right after the opening parenthesis to avoid a blank first line. The ranges 1 to 100000,
// 10 to 400 and 255 characters repeat the checks in the parser, and the style names are typed out
// here although the parser's message builds them from the table.
constexpr std::string_view kPaintHelpPage =
    R"(usage: daubery paint PICTURE -o OUT.bcm [options]

Turns PICTURE (PNG or JPEG, any size) into a macro that the saver paints stroke
by stroke with its own brushes: a toned ground, layers of curved strokes from
large brushes to small that follow the picture's colour edges, a smooth region
such as a sky laid in with SmartMask and a gradient, and smears at the end. Each
stroke is played through the engine and kept only when it brings the painting
closer to the picture. The picture is cut to the saver's 4:3 shape (centred
across, a third of the way down) and painted on its 800 x 600 document; the
macro plays on any screen, scaled by its resolution fields. PICTURE may be "-"
for standard input, or a pipe; it is read once from its start. The macro is
written beside OUT.bcm and renamed, so a failed write leaves an earlier file whole.

Options:
  -o OUT.bcm       the macro to write
  --style S        oil (default), pastel, watercolor, chalk or marker
  --strokes N      the most brush strokes, 1 to 100000 (default 3000)
  --title T        the name in the art list, at most 255 characters (default:
                   the picture's file name without its extension)
  --seed S         a whole number steering the choices (default 1); the same
                   picture and seed give the same file
  --resolution R   the document's pixels per inch, 10 to 400 (default 125:
                   800 x 600)
  --report         print the error after each step (mean absolute difference
                   per channel, 0 to 255, to the picture scaled to the
                   document) and where the time went

A progress bar is shown on standard error when it is a terminal.

Exit status:
  0  written
  1  the picture could not be read (not PNG or JPEG, damaged) or the macro
     not written
  2  a usage error
)";

// args starts after the word "paint"; main has already removed the program and command names.
int paintCommand(const std::vector<std::string_view>& args);

} // namespace app
