/*
 * Finds rows of the constant command table by byte, id or name and returns pointers into the table
 * itself, which callers must not free and which stay valid for the whole run.
 */
#include "macro/command_table.h"

#include "macro/command_rows.h"

namespace macro {

const CommandDescriptor* commandRow(int row)
{
    if (row < 0 || row >= kCommandCount)
        return nullptr;
    return &kCommandTable[static_cast<std::size_t>(row)];
}

const CommandDescriptor* commandForId(int commandId)
{
    // Checked before subtracting, so that no int, however far off, overflows.
    if (commandId < kCommandIdBase || commandId >= kCommandIdBase + kCommandCount)
        return nullptr;
    return commandRow(commandId - kCommandIdBase);
}

const CommandDescriptor* commandByName(std::string_view name)
{
    if (name.empty())
        return nullptr;
    const CommandDescriptor* any = nullptr;
    for (const CommandDescriptor& d : kCommandTable) {
        if (d.name != name)
            continue;
        if (d.reader)
            return &d;
        // Kept only as a fallback: a later row of the same name that has a reader still wins.
        if (!any)
            any = &d;
    }
    return any;
}

} // namespace macro
