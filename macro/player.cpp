/*
 * Plays a macro file against the current document. runMacro skips the title, then reads, runs and
 * destroys one command at a time until a read gives no node or a stop is requested. readCommand
 * has the row's reader build a record and wraps it in a node; executeCommand runs the row's
 * executor and passes what it reports on to the document's context. Records are reference counted:
 * createNode adds a reference, and releaseArgs drops one and frees the record with the last, so
 * several nodes may share a record.
 */
#include "macro/player.h"

#include <atomic>
#include <cstring>
#include <memory>
#include <new>

#include "image/document.h"
#include "image/host_hooks.h"
#include "image/memory.h"
#include "image/object_list.h"
#include "macro/command_table.h"
#include "macro/records.h"

namespace macro {
namespace {

StreamEnd endForRow(const CommandDescriptor& row)
{
    switch (row.form) {
    case BinaryForm::TextOnly: return StreamEnd::TextOnly;
    case BinaryForm::NoReader: return StreamEnd::NoReader;
    default: return StreamEnd::CutShort;
    }
}

// Clears what an earlier run of the same record reported, so that the flags, rectangle and objects
// read after the executor come from this run alone. The reference count is left as it is, since
// nodes still hold the record.
void resetHeader(image::CommandArgs* args, int idNumber)
{
    args->work2 = 0;
    args->id = idNumber;
    args->updateFlags = 0;
    args->updateRect = image::kEmptyRect;
    args->objects = {};
}

// Shows a rectangle of document pixels in the window, when there still is one.
void repaint(image::Document* document, const image::Rect& rect)
{
    if (!image::isEmpty(rect) && image::windowExists())
        image::showDocumentRect(document, rect);
}

} // namespace

// On success the node holds a reference to its record; with copy false that is the caller's record
// itself. On nullptr the caller's record is still the caller's to release, as readCommand does.
CommandNode* createNode(int commandId, image::CommandArgs* args, bool copy)
{
    const CommandDescriptor* row = commandForId(commandId);
    if (!row)
        return nullptr;
    std::unique_ptr<CommandNode> node(image::allocationRefused() ? nullptr : new (std::nothrow) CommandNode{});
    if (!node)
        return nullptr;
    node->commandId = commandId;
    node->result = 1;
    if (copy && row->recordSize > 0) {
        RecordPtr record(allocateRecord(row->recordSize));
        if (!record)
            return nullptr;
        if (args) {
            std::memcpy(static_cast<void*>(record.get()), args, row->recordSize);
            // The copied bytes include the source's count. Without the reset, a source held by 2
            // nodes would give the copy a count of 3 after the increment below, and releasing its
            // one node would not free it.
            record->referenceCount = 0;
            // A shared array would be freed twice; the copy gets arrays of its own.
            if (row->copyArrays && !row->copyArrays(record.get()))
                return nullptr;
        }
        node->args = record.release();
    } else {
        node->args = args;
    }
    if (node->args) {
        // Each node holds one reference. Setting the count to 1 here, whatever it was,
        // would let the first of two sharing nodes free the record under the second.
        std::atomic_ref<int>(node->args->referenceCount).fetch_add(1);
        node->args->work1 = 0;
    }
    return node.release();
}

void releaseArgs(int commandId, image::CommandArgs* args)
{
    const CommandDescriptor* row = commandForId(commandId);
    if (!row || !args)
        return;
    // A count of 2 leaves 1 and the record lives on; 1 leaves 0 and it is freed. A result below 0
    // frees it too, so a record with a count of 0, which no node took, can also be released here.
    int left = std::atomic_ref<int>(args->referenceCount).fetch_sub(1) - 1;
    if (left >= 1)
        return;
    if (row->destroy)
        row->destroy(args);
    freeRecord(args);
}

void destroyNode(CommandNode* node)
{
    if (!node)
        return;
    releaseArgs(node->commandId, node->args);
    delete node;
}

void destroyNodeList(CommandNode* first)
{
    while (first) {
        // Fetched before destroyNode deletes the node that holds the link.
        CommandNode* next = first->next;
        if (next)
            next->previous = nullptr;
        first->next = nullptr;
        destroyNode(first);
        first = next;
    }
}

std::uint64_t skipMacroHeader(MacroFile* file)
{
    std::uint8_t mark[2] = {};
    if (readMacroBytes(file, mark, 2) == 2 && mark[0] == 0xFF && mark[1] == 0xFF) {
        std::uint8_t length = 0;
        if (readMacroBytes(file, &length, 1) == 1) {
            seekMacro(file, 3 + std::uint64_t{length});
            return 3 + std::uint64_t{length};
        }
        return file->position;
    }
    // Without the mark, the bytes just read belong to the first commands and have to be read
    // again.
    seekMacro(file, 0);
    return 0;
}

ReadResult readCommand(MacroFile* file)
{
    ReadResult result;
    std::uint8_t byte = 0;
    if (readMacroBytes(file, &byte, 1) != 1)
        return result;
    result.commandByte = byte;
    const CommandDescriptor* row = commandRow(byte);
    // Byte 0 ends the stream before the reader of row 0 is looked at, although Rotate90 has one.
    if (byte == 0) {
        result.end = StreamEnd::ZeroByte;
        return result;
    }
    if (!row) {
        result.end = StreamEnd::NoSuchRow;
        return result;
    }
    if (!row->reader) {
        result.end = endForRow(*row);
        return result;
    }
    image::CommandArgs* args = row->reader(nullptr, file);
    if (!args) {
        // A record the size of a header can fail only for want of memory.
        result.end = row->form == BinaryForm::Arguments ? StreamEnd::CutShort : StreamEnd::OutOfMemory;
        return result;
    }
    CommandNode* node = createNode(kCommandIdBase + byte, args, false);
    if (!node) {
        releaseArgs(kCommandIdBase + byte, args);
        result.status = ReadStatus::OutOfMemory;
        result.end = StreamEnd::OutOfMemory;
        return result;
    }
    result.node = node;
    result.status = ReadStatus::Read;
    return result;
}

int executeCommand(CommandNode* node, image::CommandContext* context)
{
    node->result = 0;
    context->flags = 0;
    context->updateRect = image::kEmptyRect;
    context->objects = {};
    const CommandDescriptor* row = commandForId(node->commandId);
    if (!row)
        return 0;
    image::CommandArgs* args = node->args;
    if (args) {
        // With no file the reader only sets the record's fixed fields again, so a record that is
        // run twice starts from them both times.
        if (row->reader)
            row->reader(args, nullptr);
        resetHeader(args, row->idNumber);
    }
    // Returns 1 while node->result stays 0, since no executor ran.
    if (!row->executor || !args)
        return 1;
    int result = row->executor(context->document, args);
    node->result = result;
    context->flags |= args->updateFlags;
    // A brush shows its stroke while painting it; repainting it would only cost time.
    if (image::reportsRect(args->updateFlags) && !row->brushStroke)
        context->updateRect = image::unite(context->updateRect, args->updateRect);
    if (args->updateFlags & image::kUpdateObjectsFlag) {
        // Takes the first object until the list is empty, so no link has to be remembered across
        // the move. Afterwards the context's list holds the objects and the record's list none.
        while (image::ImageObject* object = args->objects.first) {
            image::unlinkObject(&args->objects, object);
            image::appendToList(&context->objects, object);
        }
    }
    repaint(context->document, context->updateRect);
    return result;
}

// False means that there was no document with a context, the file could not be opened, or a stop
// was requested after a command. A macro that ends at an unreadable command still gives true.
bool runMacro(const char* path)
{
    if (!path || !*path)
        return true;
    image::Document* document = image::currentDocument();
    if (!document || !document->context)
        return false;
    image::CommandContext* context = document->context;
    MacroFile file;
    if (!openMacroFile(path, &file))
        return false;
    skipMacroHeader(&file);
    bool stopped = false;
    for (;;) {
        if (image::pumpMessages())
            break;
        ReadResult read = readCommand(&file);
        if (!read.node)
            break;
        image::commandStarted(read.node->commandId, read.node->args);
        (void)executeCommand(read.node, context);
        // Drops the node's reference, which frees the record unless something else still holds
        // one.
        destroyNode(read.node);
        if (image::pumpMessages()) {
            stopped = true;
            break;
        }
    }
    repaint(context->document, context->updateRect);
    closeMacroFile(&file);
    return !stopped;
}

} // namespace macro
