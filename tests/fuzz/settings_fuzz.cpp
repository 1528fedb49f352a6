// The settings file's parser: any bytes give a store (what could not be read is
// listed, never fatal), and the text written for that store parses cleanly into the
// same store, so a rewrite never loses or changes what was read.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <span>
#include <string>

#include "platform/registry.h"

namespace {

bool sameStore(const platform::RegistryStore& a, const platform::RegistryStore& b)
{
    if (a.keys.size() != b.keys.size())
        return false;
    for (std::size_t k = 0; k < a.keys.size(); ++k) {
        const platform::RegistryKey& x = a.keys[k];
        const platform::RegistryKey& y = b.keys[k];
        if (x.path != y.path || x.values.size() != y.values.size())
            return false;
        for (std::size_t v = 0; v < x.values.size(); ++v)
            if (x.values[v].name != y.values[v].name || x.values[v].type != y.values[v].type ||
                x.values[v].data != y.values[v].data)
                return false;
    }
    return true;
}

[[noreturn]] void fail(const char* what, const std::string& text)
{
    std::fprintf(stderr, "settings: %s\n--- written:\n%s\n", what, text.c_str());
    std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    platform::ParsedRegistry parsed = platform::parseRegistryText(std::span<const std::uint8_t>(data, size));
    const std::string text = platform::formatRegistryText(parsed.store);
    platform::ParsedRegistry again = platform::parseRegistryText(
        std::span<const std::uint8_t>(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()));
    if (!again.errors.empty())
        fail(("the written text has errors, the first on line " + std::to_string(again.errors[0].line) + ": " +
              again.errors[0].message)
                 .c_str(),
             text);
    if (!sameStore(parsed.store, again.store))
        fail("the written text reads back as another store", text);
    return 0;
}
