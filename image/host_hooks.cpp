#include "image/host_hooks.h"

namespace image {

HostHooks& hostHooks()
{
    static HostHooks hooks;
    return hooks;
}

bool pumpMessages() { return hostHooks().pumpMessages ? hostHooks().pumpMessages() : false; }

bool escapePressed() { return hostHooks().escapePressed ? hostHooks().escapePressed() : false; }

void showDocumentRect(Document* document, const Rect& rect)
{
    if (hostHooks().showDocumentRect)
        hostHooks().showDocumentRect(document, rect);
}

void invalidateDocumentRect(Document* document, const Rect* rect)
{
    if (hostHooks().invalidateDocumentRect)
        hostHooks().invalidateDocumentRect(document, rect);
}

void commandStarted(int commandId, const CommandArgs* args)
{
    if (hostHooks().commandStarted)
        hostHooks().commandStarted(commandId, args);
}

bool windowExists() { return hostHooks().windowExists ? hostHooks().windowExists() : false; }

} // namespace image
