// The per-document cache of the last style a brush stroke completed with.

#include <algorithm>
#include <cstring>
#include <new>

#include "brush/style.h"
#include "brush/style_record.h"
#include "image/document.h"

namespace brush {

namespace {

// The style is tested first, so an emptied or never filled cache matches nothing, whatever name
// and list id it holds.
bool matches(const StyleCache& cache, std::string_view displayName, int listId)
{
    return cache.style && cache.listId == listId && equalsIgnoringCase(cache.displayName, displayName);
}

} // namespace

StyleCache* documentStyleCache(image::Document* document)
{
    if (!document)
        return nullptr;
    if (!document->styleCache) {
        auto* cache = new (std::nothrow) StyleCache{};
        if (!cache)
            return nullptr;
        document->styleCache = cache;
        // The release function is set together with the cache, so the document has what it needs
        // to free a block it holds untyped.
        document->releaseStyleCache = releaseStyleCache;
    }
    return static_cast<StyleCache*>(document->styleCache);
}

void releaseStyleCache(void* cache) { delete static_cast<StyleCache*>(cache); }

// Ownership stays with the cache. A mismatch destroys the held style, so pointers handed out
// earlier for it must not be used after such a call.
BrushStyle* takeCachedStyle(image::Document* document, std::string_view displayName, int listId)
{
    StyleCache* cache = documentStyleCache(document);
    if (!cache || !cache->style)
        return nullptr;
    if (!matches(*cache, displayName, listId)) {
        cache->style.reset();
        cache->displayName[0] = '\0';
        cache->listId = 0;
        return nullptr;
    }
    return cache->style.get();
}

// Unlike takeCachedStyle, a miss here neither creates a cache nor drops the style it holds.
BrushStyle* peekCachedStyle(image::Document* document, std::string_view displayName, int listId)
{
    if (!document || !document->styleCache)
        return nullptr;
    StyleCache* cache = static_cast<StyleCache*>(document->styleCache);
    return matches(*cache, displayName, listId) ? cache->style.get() : nullptr;
}

void storeCachedStyle(image::Document* document, BrushStylePtr style, std::string_view displayName, int listId)
{
    StyleCache* cache = documentStyleCache(document);
    if (!cache)
        return; // the style is released with `style`
    // A caller may pass back the pointer it got from the cache. Two owners would then delete one
    // style, so the second gives it up.
    if (cache->style.get() != style.get())
        cache->style = std::move(style);
    else
        (void)style.release(); // already the cache's own
    std::size_t n = std::min(displayName.size(), sizeof cache->displayName - 1);
    std::memcpy(cache->displayName, displayName.data(), n);
    cache->displayName[n] = '\0';
    cache->listId = listId;
}

} // namespace brush
