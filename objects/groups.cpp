// Grouping and locking the selected floating objects.

#include "image/command_args.h"
#include "image/document.h"
#include "image/undo.h"
#include "objects/commands.h"

namespace objects {

namespace {

using image::Document;
using image::ImageObject;

// Kinds of change announced before a command changes objects' groups or locks.
constexpr int kGroupChange = 0x4000;
constexpr int kLockChange = 0x8000;

// Ids under which the changes are recorded per object.
constexpr int kGroupObjectsId = 30443;
constexpr int kUnGroupObjectsId = 30444;
constexpr int kObjectLockId = 30440;
constexpr int kObjectUnLockId = 30442;

// Applies `change` to every object of the selection (the selected floating objects)
// and records it per object.
template <typename Change>
int changeSelection(Document* document, int kinds, int commandId, Change change)
{
    ImageObject* base = image::baseObject(document);
    if (base == nullptr)
        return 0;
    (void)image::beginChange(document, kinds, base);
    for (ImageObject* o = image::nextSelected(document, base, true); o != nullptr;
         o = image::nextSelected(document, o, true)) {
        change(o);
        image::recordChange(document, o, commandId, nullptr);
    }
    return 1;
}

} // namespace

int executeGroupObjects(Document* document, image::CommandArgs*)
{
    // Group numbers are 16-bit; past 65535 they wrap, which only merges groups.
    const auto group = static_cast<std::uint16_t>(image::nextGroupNumber(document));
    return changeSelection(document, kGroupChange, kGroupObjectsId, [group](ImageObject* o) { o->group = group; });
}

int executeUnGroupObjects(Document* document, image::CommandArgs*)
{
    return changeSelection(document, kGroupChange, kUnGroupObjectsId, [](ImageObject* o) { o->group = 0; });
}

int executeObjectLock(Document* document, image::CommandArgs*)
{
    return changeSelection(document, kLockChange, kObjectLockId, [](ImageObject* o) { o->locked = 1; });
}

int executeObjectUnLock(Document* document, image::CommandArgs*)
{
    return changeSelection(document, kLockChange, kObjectUnLockId, [](ImageObject* o) { o->locked = 0; });
}

} // namespace objects
