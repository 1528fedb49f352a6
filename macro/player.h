#pragma once
// Playing a macro: reading commands into nodes, dispatching them to their executors
// and repainting what each changed.

#include "image/command_args.h"
#include "macro/macro_file.h"

namespace macro {

// One command read from a macro.
struct CommandNode {
    CommandNode* next = nullptr;
    CommandNode* previous = nullptr;
    int commandId = 0;                  // 32600 + command byte
    image::CommandArgs* args = nullptr; // the node holds one reference
    int result = 1;                     // 1 when made, 0 while executing, then the executor's
};

// readCommand's status.
enum class ReadStatus : int { Read = 0, EndOfMacro = 1, OutOfMemory = 2 };

// Why a macro stopped being read; what the tools report.
enum class StreamEnd : int {
    EndOfFile,      // no byte where a command byte was expected
    ZeroByte,       // a command byte 0
    NoReader,       // a row without a reader
    TextOnly,       // a row whose arguments exist only in the text form
    NoSuchRow,      // a byte of 110 and above
    CutShort,       // the arguments ended early
    OutOfMemory,    // a record or node could not be made
};

struct ReadResult {
    CommandNode* node = nullptr;
    ReadStatus status = ReadStatus::EndOfMacro;
    StreamEnd end = StreamEnd::EndOfFile; // when there is no node
    int commandByte = -1;                 // the byte read, -1 at the end of the file
};

// A node for `commandId` (32600..32709). Without `copy` the node takes a reference to
// `args` (which may be null), so nodes made from one record share it; with `copy` it
// gets a record of its own of the row's size, a copy of `args` when given (arrays
// duplicated). Null on failure; `args` is then untouched.
CommandNode* createNode(int commandId, image::CommandArgs* args, bool copy);
// Drops one reference; the last frees the record and its arrays.
void releaseArgs(int commandId, image::CommandArgs* args);
void destroyNode(CommandNode* node);
// Destroys every node of the list starting at `first`, unlinking each first.
void destroyNodeList(CommandNode* first);

// Skips the optional title header: after it returns, the file is at the first
// command byte. Gives the header's size (0 without one).
std::uint64_t skipMacroHeader(MacroFile* file);

// Reads the next command from the file.
ReadResult readCommand(MacroFile* file);
// Executes one command on the context's document: returns the executor's result, 1
// for a row without executor, 0 for a node that names no row.
int executeCommand(CommandNode* node, image::CommandContext* context);

// Plays the macro at `path` on the current document. True when it played to its end
// (or the path is empty, or a stop came before a command was read); false when it
// could not be played or was stopped right after a command.
[[nodiscard]] bool runMacro(const char* path);

} // namespace macro
