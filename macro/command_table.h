#pragma once
// The command table: one row per command byte 0..109 with its name, id number,
// reader, executor, clean-up and record size.

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "image/command_args.h"
#include "macro/macro_file.h"

namespace macro {

// Builds a record from the file (existing == nullptr) or passes an existing record
// through, setting fixed fields again; nullptr when the arguments could not be read,
// in which case nothing it allocated is left behind.
using CommandReader = image::CommandArgs* (*)(image::CommandArgs* existing, MacroFile* file);
// Frees the arrays a reader attached to a record (not the record itself).
using CommandDestroy = void (*)(image::CommandArgs* args);
// Gives a byte-for-byte copy of a record arrays of its own; false when memory runs out
// (the copy then owns no arrays).
using CommandCopyArrays = int (*)(image::CommandArgs* copy);

// How a row may appear in a macro file.
enum class BinaryForm : int {
    Arguments,  // read with the arguments of its layout
    NoArguments,// no bytes follow the command byte
    TextOnly,   // arguments exist only in the text form: the macro ends at its byte
    NoReader,   // no reader: the macro ends at its byte
};

// What the work of one command is made of, for pacing a macro's playback.
enum class Work : std::uint8_t {
    Command,      // the command's share alone
    WholePicture, // plus every pixel of the document
    BrushPoints,  // plus a unit per stroke point, which the stroke engine reports
    DrawPoints,   // plus a unit per figure point, reported at the command's start
    MaskPoints,   // likewise for a freehand mask's points
    MaskRect,     // plus the pixels of the figure's rectangle
};

struct CommandDescriptor {
    int row;                      // the command byte
    std::string_view name;        // text of string resource 32600 + row
    int idNumber;                 // label handed to the undo machinery
    BinaryForm form;
    CommandReader reader;         // nullptr for TextOnly and NoReader rows
    image::CommandExecutor executor; // nullptr: read and dispatched without effect
    CommandDestroy destroy;       // nullptr when the record owns no arrays
    CommandCopyArrays copyArrays; // nullptr when the record owns no arrays
    std::size_t recordSize;
    bool brushStroke;             // the executor shows its own stroke: no repaint of its rect
    Work work;
};

constexpr int kCommandCount = 110;
constexpr int kCommandIdBase = 32600;

// The row of command byte `row`, or nullptr for 110 and above.
const CommandDescriptor* commandRow(int row);
// The row a command id (32600 + row) names, or nullptr.
const CommandDescriptor* commandForId(int commandId);
// The first row of that name that a macro file can carry, else the first of that
// name at all; nullptr when no row has it.
const CommandDescriptor* commandByName(std::string_view name);

} // namespace macro
