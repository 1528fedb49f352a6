/*
 * Treats the text file as a list of lines and goes through it once per call, tracking whether the
 * current line lies in the wanted section. The reader takes the first matching entry; the writer
 * builds the whole new text in memory, replaces that same first match or adds the entry, and hands
 * the text to replaceFile. Nothing is cached between calls, so each one reads the file anew.
 */
#include "platform/profile.h"

#include "platform/file_replace.h"
#include "platform/registry.h"

#include <optional>
#include <vector>

namespace platform {
namespace {

// The section a line opens, if it is a section line.
std::optional<std::string_view> sectionOf(std::string_view line)
{
    line = trimBlanks(line);
    if (line.size() < 2 || line.front() != '[' || line.back() != ']')
        return std::nullopt;
    // "[ Main ]" gives "Main", and "[]" gives an empty name, which still counts as a section.
    return trimBlanks(line.substr(1, line.size() - 2));
}

// The key and value of an entry line.
bool entryOf(std::string_view line, std::string_view* key, std::string_view* value)
{
    line = trimBlanks(line);
    if (line.empty() || line.front() == ';' || line.front() == '#')
        return false;
    // The first '=' splits the line, so "a=b=c" has the key "a" and the value "b=c".
    std::size_t equals = line.find('=');
    if (equals == std::string_view::npos)
        return false;
    *key = trimBlanks(line.substr(0, equals));
    *value = trimBlanks(line.substr(equals + 1));
    return true;
}

} // namespace

std::string readProfileString(const std::string& path, std::string_view section, std::string_view key,
                              std::string_view fallback, std::size_t maxChars)
{
    auto bytes = readWholeFile(path);
    std::string result(fallback);
    if (bytes) {
        std::string_view text(reinterpret_cast<const char*>(bytes->data()), bytes->size());
        bool inSection = false;
        for (std::string_view line : splitLines(text)) {
            if (auto name = sectionOf(line)) {
                inSection = registryNamesEqual(*name, section);
                continue;
            }
            std::string_view k, v;
            if (inSection && entryOf(line, &k, &v) && registryNamesEqual(k, key)) {
                // Quotes keep blanks that trimming would remove: an entry k=" a " gives the text
                // with both blanks. The size test leaves a lone quote as it is.
                if (v.size() >= 2 && v.front() == '"' && v.back() == '"')
                    v = v.substr(1, v.size() - 2);
                result = std::string(v);
                break;
            }
        }
    }
    // The limit applies to the fallback as well.
    if (result.size() > maxChars)
        result.resize(maxChars);
    return result;
}

int writeProfileString(const std::string& path, std::string_view section, std::string_view key,
                       std::string_view value)
{
    bool missing = false;
    auto bytes = readWholeFile(path, &missing);
    // A file that exists but cannot be read stops here; going on would replace it with a text that
    // holds just this entry.
    if (!bytes && !missing)
        return 0;
    std::string_view text = bytes ? std::string_view(reinterpret_cast<const char*>(bytes->data()), bytes->size())
                                  : std::string_view();
    std::vector<std::string_view> lines = splitLines(text);
    std::string entry(key);
    entry += '=';
    entry += value;
    std::string out;
    bool inSection = false, sectionSeen = false, written = false;
    std::size_t sectionEnd = std::string::npos; // where a missing key goes: after the section's last line
    for (std::string_view line : lines) {
        if (auto name = sectionOf(line)) {
            // For the lines "[A]", "x=1", "[B]" and a new key in A, sectionEnd becomes 8 at "[B]",
            // so the entry goes in after "x=1". If the section occurs twice, the later end wins.
            if (inSection && !written)
                sectionEnd = out.size();
            inSection = registryNamesEqual(*name, section);
            sectionSeen = sectionSeen || inSection;
        } else {
            std::string_view k, v;
            if (inSection && !written && entryOf(line, &k, &v) && registryNamesEqual(k, key)) {
                out += entry;
                out += '\n';
                written = true;
                continue;
            }
        }
        out += line;
        out += '\n';
    }
    if (!written) {
        if (inSection)
            sectionEnd = out.size();
        if (sectionSeen && sectionEnd != std::string::npos) {
            out.insert(sectionEnd, entry + '\n');
        } else {
            out += '[';
            out += section;
            out += "]\n";
            out += entry;
            out += '\n';
        }
    }
    std::size_t slash = path.find_last_of('/');
    if (slash != std::string::npos && slash > 0 && !makeFolders(path.substr(0, slash)))
        return 0;
    return replaceFile(path, std::span(reinterpret_cast<const std::uint8_t*>(out.data()), out.size()));
}

} // namespace platform
