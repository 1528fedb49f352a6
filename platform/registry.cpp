/*
 * Turns registry text into a store of keys and values and back, and loads, refreshes and saves
 * such a store as a file. Input goes from raw bytes to UTF-8 text to line views, then through
 * Parser, whose compact step has to follow its run. Keys and values each sit in an ordered vector
 * with an index from folded name to position, and the two must change together. RegistryFile
 * carries state from load to save: its stamp shows whether the disk file has changed, and a
 * pending backup is written before the file is replaced.
 */
#include "platform/registry.h"

#include "platform/file_replace.h"
#include "platform/quote_name.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <map>
#include <optional>

#include <sys/stat.h>

namespace platform {
namespace {

// Reading accepts either header, compared exactly and with case; formatRegistryText writes the
// first.
constexpr std::string_view kHeader4 = "REGEDIT4";
constexpr std::string_view kHeader5 = "Windows Registry Editor Version 5.00";
// Hex data is wrapped before this column when written, as the export format does.
constexpr std::size_t kWrapColumn = 76;

// ASCII letters only, whatever the locale, so the bytes of longer UTF-8 characters pass through
// unchanged.
char lowerAscii(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

// Uses the fewest bytes for the code point, with six bits in each trailing byte. U+00E9 takes the
// second branch: 0xC0 | 3 gives C3 and 0x80 | 0x29 gives A9.
void appendUtf8(std::string& out, std::uint32_t code)
{
    if (code < 0x80) {
        out += static_cast<char>(code);
    } else if (code < 0x800) {
        out += static_cast<char>(0xC0 | (code >> 6));
        out += static_cast<char>(0x80 | (code & 0x3F));
    } else if (code < 0x10000) {
        out += static_cast<char>(0xE0 | (code >> 12));
        out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (code & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (code >> 18));
        out += static_cast<char>(0x80 | ((code >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (code & 0x3F));
    }
}

// UTF-16LE (after its byte-order mark) as UTF-8; a lone surrogate becomes U+FFFD and
// an odd last byte is dropped.
std::string utf16ToUtf8(std::span<const std::uint8_t> bytes)
{
    std::string out;
    out.reserve(bytes.size() / 2);
    std::size_t i = 0;
    auto unit = [&](std::size_t at) { return static_cast<std::uint32_t>(bytes[at] | (bytes[at + 1] << 8)); };
    while (i + 1 < bytes.size()) {
        std::uint32_t u = unit(i);
        i += 2;
        // The bounds test keeps unit(i) inside the input, so a high surrogate at the very end
        // falls through to U+FFFD. A following unit that is not a low surrogate is not consumed
        // here; the next round decodes it by itself.
        if (u >= 0xD800 && u < 0xDC00 && i + 1 < bytes.size()) {
            std::uint32_t low = unit(i);
            if (low >= 0xDC00 && low < 0xE000) {
                i += 2;
                // For D83D DE00 this is 0x10000 + (0x3D << 10) + 0x200 = 0x1F600.
                appendUtf8(out, 0x10000 + ((u - 0xD800) << 10) + (low - 0xDC00));
                continue;
            }
        }
        appendUtf8(out, u >= 0xD800 && u < 0xE000 ? 0xFFFD : u);
    }
    return out;
}

bool startsWithNoCase(std::string_view s, std::string_view prefix)
{
    return s.size() >= prefix.size() && registryNamesEqual(s.substr(0, prefix.size()), prefix);
}

int hexDigit(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    c = lowerAscii(c);
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    return -1;
}

// 1 to 8 hex digits, the whole of `s`.
std::optional<std::uint32_t> parseHexNumber(std::string_view s)
{
    // Eight digits fill the 32 bits exactly, so the shift below never loses one. "12c" runs
    // through 1, 18 and 300.
    if (s.empty() || s.size() > 8)
        return std::nullopt;
    std::uint32_t value = 0;
    for (char c : s) {
        int d = hexDigit(c);
        if (d < 0)
            return std::nullopt;
        value = value << 4 | static_cast<std::uint32_t>(d);
    }
    return value;
}

// A quoted string at the start of s, with \\ and \" unescaped; *rest gets what
// follows the closing quote. Another backslash pair is kept as it stands.
std::optional<std::string> parseQuoted(std::string_view s, std::string_view* rest)
{
    if (s.empty() || s.front() != '"')
        return std::nullopt;
    std::string out;
    for (std::size_t i = 1; i < s.size(); ++i) {
        char c = s[i];
        if (c == '"') {
            *rest = s.substr(i + 1);
            return out;
        }
        if (c == '\\' && i + 1 < s.size()) {
            char next = s[i + 1];
            // An escaped quote does not close the string, so a text that ends in \" with no
            // further quote runs to the end of the line and is refused.
            if (next == '\\' || next == '"') {
                out += next;
                ++i;
                continue;
            }
        }
        out += c;
    }
    return std::nullopt;
}

// "aa,bb,..." with blanks anywhere between bytes; a trailing comma is allowed.
std::optional<std::vector<std::uint8_t>> parseHexBytes(std::string_view s)
{
    std::vector<std::uint8_t> bytes;
    s = trimBlanks(s);
    // No bytes at all is valid: "hex:" alone gives a value of zero length.
    if (s.empty())
        return bytes;
    std::size_t i = 0;
    while (i < s.size()) {
        std::size_t comma = s.find(',', i);
        std::string_view item =
            trimBlanks(s.substr(i, comma == std::string_view::npos ? std::string_view::npos : comma - i));
        // One digit is enough for a byte, so "1,2" reads as 01 02. An empty item before a comma,
        // as in "01,,02", is an error.
        if (item.empty() || item.size() > 2) {
            if (item.empty() && comma == std::string_view::npos)
                break; // "aa," at the end
            return std::nullopt;
        }
        auto value = parseHexNumber(item);
        if (!value)
            return std::nullopt;
        bytes.push_back(static_cast<std::uint8_t>(*value));
        if (comma == std::string_view::npos)
            break;
        i = comma + 1;
    }
    return bytes;
}

// Makes the lookup key of both indexes. It must fold the same letters as registryNamesEqual, or
// finding an entry and deleting it would disagree about which names are equal.
std::string folded(std::string_view name)
{
    std::string out(name);
    for (char& c : out)
        c = lowerAscii(c);
    return out;
}

// Needed whenever keys were erased, because the index holds positions: once the key at 1 is gone,
// the one at 2 moves to 1.
void reindexKeys(RegistryStore& store)
{
    store.keyIndex.clear();
    for (std::size_t i = 0; i < store.keys.size(); ++i)
        store.keyIndex.emplace(folded(store.keys[i].path), i);
}

void reindexValues(RegistryKey& key)
{
    key.valueIndex.clear();
    for (std::size_t i = 0; i < key.values.size(); ++i)
        key.valueIndex.emplace(folded(key.values[i].name), i);
}

// Removals are only marked while the text is read, and the store is compacted once
// at its end, so that a file of many removal lines still reads in linear time.
struct Parser {
    std::vector<std::string_view> lines;
    ParsedRegistry result;
    // It points into result.store.keys, which may move when a key is appended, so keyLine takes it
    // afresh from createKey and clears it after a bad or a removing line.
    RegistryKey* key = nullptr; // the key value lines go to; none before the first key line
    std::size_t keyAt = 0;      // its place in the store
    std::map<std::string, std::size_t> byPath; // the live keys by folded path, for removing trees
    // Parallel to result.store.keys, removed keys included; keyLine grows it and removedValues
    // together.
    std::vector<char> removedKeys;
    // An inner vector is empty until the key's first removal and may be shorter than its values;
    // those past its end are kept.
    std::vector<std::vector<char>> removedValues; // per key, per value

    // Takes the keys out of both lookups but leaves them at their positions until compact. A later
    // line for the same path therefore appends a new, empty key.
    void removeTree(std::string_view path)
    {
        const std::string top = folded(path);
        auto mark = [this](std::map<std::string, std::size_t>::iterator at) {
            removedKeys[at->second] = 1;
            result.store.keyIndex.erase(at->first);
            return byPath.erase(at);
        };
        // The key itself is looked up apart from its subkeys, since others can sort between them:
        // "a\b-x" comes after "a\b" and before "a\b\c".
        if (auto exact = byPath.find(top); exact != byPath.end())
            mark(exact);
        // Keys below it sort together: from top + '\' up to top + ']' (the next byte).
        for (auto at = byPath.lower_bound(top + '\\'); at != byPath.end() && at->first < top + ']';)
            at = mark(at);
    }

    // Needs a current key, which valueLine checks first. With the index entry gone, a later value
    // of the same name is appended at the end and does not reuse the marked place. Removing an
    // absent name is no error.
    void removeValue(std::string_view name)
    {
        auto found = key->valueIndex.find(folded(name));
        if (found == key->valueIndex.end())
            return;
        std::vector<char>& removed = removedValues[keyAt];
        // Adds zero marks for values appended since the last removal and leaves earlier marks
        // alone.
        removed.resize(key->values.size());
        removed[found->second] = 1;
        key->valueIndex.erase(found);
    }

    // Runs once, after the last line: it shifts positions, so key, keyAt, byPath and the removal
    // marks no longer fit the store afterwards.
    void compact()
    {
        RegistryStore& store = result.store;
        std::vector<RegistryKey> kept;
        for (std::size_t k = 0; k < store.keys.size(); ++k) {
            if (removedKeys[k])
                continue;
            RegistryKey& live = store.keys[k];
            if (!removedValues[k].empty()) {
                std::vector<RegistryValue> values;
                for (std::size_t v = 0; v < live.values.size(); ++v)
                    if (v >= removedValues[k].size() || !removedValues[k][v])
                        values.push_back(std::move(live.values[v]));
                live.values = std::move(values);
                reindexValues(live);
            }
            kept.push_back(std::move(live));
        }
        store.keys = std::move(kept);
        reindexKeys(store);
    }

    void error(std::size_t index, std::string message)
    {
        // Bounded, so that a large unreadable file costs no more than a few of its lines.
        constexpr std::size_t kMaxErrors = 100;
        if (result.errors.size() < kMaxErrors)
            result.errors.push_back({static_cast<int>(index + 1), std::move(message)});
    }

    void keyLine(std::size_t index, std::string_view line)
    {
        if (line.back() != ']') {
            error(index, "a key line must end with ']'");
            // Value lines that follow are then reported as having no key, where otherwise they
            // would land in the key before this one.
            key = nullptr;
            return;
        }
        std::string_view path = trimBlanks(line.substr(1, line.size() - 2));
        bool remove = !path.empty() && path.front() == '-';
        if (remove)
            path.remove_prefix(1);
        // Trailing separators name the same key; so do blanks (as trimBlanks counts
        // them, a lone carriage return too) before them.
        while (!path.empty() && (path.back() == '\\' || path.back() == ' ' || path.back() == '\t' || path.back() == '\r'))
            path.remove_suffix(1);
        if (path.empty()) {
            error(index, "a key line names no key");
            key = nullptr;
            return;
        }
        if (remove) {
            removeTree(path);
            key = nullptr;
            return;
        }
        const std::size_t before = result.store.keys.size();
        key = &createKey(result.store, path);
        keyAt = static_cast<std::size_t>(key - result.store.keys.data());
        // A path named a second time yields the earlier key, and its values are merged into that
        // one. The arrays held by position grow just for a new key.
        if (result.store.keys.size() > before) {
            byPath.emplace(folded(path), keyAt);
            removedKeys.push_back(0);
            removedValues.emplace_back();
        }
    }

    // Parses the value line at `index`; returns the index of its last line (hex data
    // may continue over several).
    std::size_t valueLine(std::size_t index, std::string_view line)
    {
        std::string name;
        std::string_view rest;
        // The name stays empty for @, so @ and "" mean the same value.
        if (line.front() == '@') {
            rest = line.substr(1);
        } else {
            auto quoted = parseQuoted(line, &rest);
            if (!quoted) {
                error(index, "a value name must be quoted and end with '\"'");
                return index;
            }
            name = std::move(*quoted);
        }
        rest = trimBlanks(rest);
        if (rest.empty() || rest.front() != '=') {
            error(index, "'=' must follow the value name");
            return index;
        }
        rest = trimBlanks(rest.substr(1));
        std::size_t last = index;
        // Declared outside the block below because `rest` goes on viewing it until the value is
        // stored.
        std::string joined;
        // Lines are joined before anything is checked, so a value refused further down still takes
        // its continuation lines with it. Returning `last` keeps run from reading those as lines
        // of their own.
        if (startsWithNoCase(rest, "hex")) {
            // Continuations: a trailing backslash joins the next line.
            // Appended in place, so that many continued lines cost linear time.
            joined = std::string(rest);
            for (;;) {
                while (!joined.empty() && (joined.back() == ' ' || joined.back() == '\t' || joined.back() == '\r'))
                    joined.pop_back();
                // On the last line of the text there is nothing to join; the backslash stays, and
                // the hex parsing refuses it.
                if (joined.empty() || joined.back() != '\\' || last + 1 >= lines.size())
                    break;
                joined.pop_back();
                joined += trimBlanks(lines[++last]);
            }
            rest = joined;
        }
        if (!key) {
            error(index, "a value comes before any key");
            return last;
        }
        std::uint32_t type = kRegNone;
        std::vector<std::uint8_t> data;
        if (rest == "-") {
            removeValue(name);
            return last;
        }
        if (!rest.empty() && rest.front() == '"') {
            std::string_view after;
            auto text = parseQuoted(rest, &after);
            if (!text || !trimBlanks(after).empty()) {
                error(index, "a string value must be one quoted text");
                return last;
            }
            // The terminating zero is part of the data: "ab" is stored as 61 62 00.
            type = kRegSz;
            data.assign(text->begin(), text->end());
            data.push_back(0);
        } else if (startsWithNoCase(rest, "dword:")) {
            auto value = parseHexNumber(trimBlanks(rest.substr(6)));
            if (!value) {
                error(index, "a dword value takes 1 to 8 hex digits");
                return last;
            }
            // Stored low byte first: dword:0000012c becomes 2c 01 00 00.
            type = kRegDword;
            for (int i = 0; i < 4; ++i)
                data.push_back(static_cast<std::uint8_t>(*value >> (8 * i)));
        } else if (startsWithNoCase(rest, "hex:") || startsWithNoCase(rest, "hex(")) {
            std::string_view bytesText;
            if (lowerAscii(rest[3]) == ':') {
                type = kRegBinary;
                bytesText = rest.substr(4);
            } else {
                // In "hex(7):41,00" the match is at 5, so the type is the one character from 4 and
                // the bytes start at 7. The prefix already matched, so the match cannot lie before
                // 4.
                std::size_t close = rest.find("):");
                auto number = close == std::string_view::npos ? std::nullopt : parseHexNumber(rest.substr(4, close - 4));
                if (!number) {
                    error(index, "hex(N): takes a type of 1 to 8 hex digits");
                    return last;
                }
                type = *number;
                bytesText = rest.substr(close + 2);
            }
            auto bytes = parseHexBytes(bytesText);
            if (!bytes) {
                error(index, "hex data must be bytes of two hex digits separated by commas");
                return last;
            }
            data = std::move(*bytes);
        } else {
            error(index, "the value must be a quoted text, dword:, hex:, hex(N): or -");
            return last;
        }
        // A name given twice under one key keeps its first place and takes the later type and
        // data.
        setValue(*key, name, type, data);
        return last;
    }

    void run()
    {
        bool headerSeen = false;
        for (std::size_t i = 0; i < lines.size(); ++i) {
            std::string_view line = trimBlanks(lines[i]);
            if (!line.empty() && line.front() == ';')
                result.comments = true;
            if (line.empty() || line.front() == ';')
                continue;
            if (!headerSeen) {
                headerSeen = true;
                if (line == kHeader4 || line == kHeader5)
                    continue;
                // The line is reported but not skipped: it is still tried as a key or value line,
                // so a file that lacks its header keeps its content.
                error(i, "the file does not start with REGEDIT4 or \"Windows Registry Editor Version 5.00\"");
            }
            if (line.front() == '[')
                keyLine(i, line);
            else if (line.front() == '"' || line.front() == '@')
                i = valueLine(i, line);
            else
                error(i, "neither a key line nor a value line");
        }
    }
};

// Escapes the same two characters that parseQuoted unescapes, so C:\x is written as C:\\x and
// reads back unchanged.
void appendEscaped(std::string& out, std::string_view text)
{
    out += '"';
    for (char c : text) {
        if (c == '\\' || c == '"')
            out += '\\';
        out += c;
    }
    out += '"';
}

// A string value is written as text when it holds exactly one terminating zero and no
// control character (which a line could not carry).
bool writableAsText(const RegistryValue& value)
{
    // A string with no final zero, or with no data at all, goes out as hex(1): instead, which
    // keeps its exact bytes.
    if (value.type != kRegSz || value.data.empty() || value.data.back() != 0)
        return false;
    // The final zero is left out of the test; a zero anywhere earlier counts as a control
    // character and also leads to the hex form.
    return std::none_of(value.data.begin(), value.data.end() - 1, [](std::uint8_t b) { return b < 0x20 || b == 0x7F; });
}

void appendValue(std::string& out, const RegistryValue& value)
{
    std::size_t lineStart = out.size();
    if (value.name.empty())
        out += '@';
    else
        appendEscaped(out, value.name);
    out += '=';
    if (writableAsText(value)) {
        // The final zero is not written, because reading the quoted text adds it again.
        appendEscaped(out, std::string_view(reinterpret_cast<const char*>(value.data.data()), value.data.size() - 1));
    } else if (value.type == kRegDword && value.data.size() == 4) {
        // Starts at the high byte, undoing the order used in reading: 2c 01 00 00 gives 0000012c.
        // A DWORD of any other length is written as hex(4): bytes.
        std::uint32_t v = 0;
        for (int i = 3; i >= 0; --i)
            v = v << 8 | value.data[static_cast<std::size_t>(i)];
        char text[16];
        std::snprintf(text, sizeof text, "dword:%08x", v);
        out += text;
    } else {
        // The longest prefix, "hex(ffffffff):", takes 14 characters and the ending zero.
        char prefix[24];
        if (value.type == kRegBinary)
            std::snprintf(prefix, sizeof prefix, "hex:");
        else
            std::snprintf(prefix, sizeof prefix, "hex(%x):", value.type);
        out += prefix;
        for (std::size_t i = 0; i < value.data.size(); ++i) {
            char byte[4];
            std::snprintf(byte, sizeof byte, "%02x", value.data[i]);
            out += byte;
            // A break comes only after a comma with another byte to follow, so the data never ends
            // in a continuation backslash.
            if (i + 1 < value.data.size()) {
                out += ',';
                if (out.size() - lineStart >= kWrapColumn) {
                    out += "\\\n  ";
                    // Set back by two so that the indent counts towards the width of the new line.
                    lineStart = out.size() - 2;
                }
            }
        }
    }
    out += '\n';
}

// The separator test keeps siblings apart: "A\Bc" begins with "A\B" but is not below it.
bool isAtOrBelow(std::string_view path, std::string_view top)
{
    if (path.size() < top.size() || !registryNamesEqual(path.substr(0, top.size()), top))
        return false;
    return path.size() == top.size() || path[top.size()] == '\\';
}

} // namespace

// Bytes outside ASCII must match exactly, so accented letters that differ in case make different
// names.
bool registryNamesEqual(std::string_view a, std::string_view b)
{
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (lowerAscii(a[i]) != lowerAscii(b[i]))
            return false;
    return true;
}

// The lines are views into `text`, which must outlive them. "a\n" gives one line and "a\n\nb"
// gives three.
std::vector<std::string_view> splitLines(std::string_view text)
{
    std::vector<std::string_view> lines;
    while (!text.empty()) {
        std::size_t end = text.find('\n');
        lines.push_back(text.substr(0, end));
        if (end == std::string_view::npos)
            break;
        text.remove_prefix(end + 1);
    }
    return lines;
}

std::string_view trimBlanks(std::string_view s)
{
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t'))
        s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r'))
        s.remove_suffix(1);
    return s;
}

ParsedRegistry parseRegistryText(std::span<const std::uint8_t> bytes)
{
    std::string text;
    // Only the mark FF FE selects UTF-16. Other input is taken byte for byte, with no check that
    // it is UTF-8.
    if (bytes.size() >= 2 && bytes[0] == 0xFF && bytes[1] == 0xFE) {
        text = utf16ToUtf8(bytes.subspan(2));
    } else {
        if (bytes.size() >= 3 && bytes[0] == 0xEF && bytes[1] == 0xBB && bytes[2] == 0xBF)
            bytes = bytes.subspan(3);
        text.assign(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    }
    Parser parser;
    // These views point into `text`, so it has to stay alive and unchanged until run has finished;
    // the result holds copies.
    parser.lines = splitLines(text);
    parser.run();
    parser.compact();
    return std::move(parser.result);
}

// Paths are written without escaping, just as keyLine reads them, and keys keep the order of the
// store.
std::string formatRegistryText(const RegistryStore& store)
{
    std::string out = std::string(kHeader4) + "\n";
    for (const RegistryKey& key : store.keys) {
        out += "\n[" + key.path + "]\n";
        for (const RegistryValue& value : key.values)
            appendValue(out, value);
    }
    return out;
}

// The pointer is good until a key is added or removed or the store is replaced, as the vector may
// then move its elements.
RegistryKey* findKey(RegistryStore& store, std::string_view path)
{
    auto found = store.keyIndex.find(folded(path));
    return found == store.keyIndex.end() ? nullptr : &store.keys[found->second];
}

const RegistryKey* findKey(const RegistryStore& store, std::string_view path)
{
    // The cast is sound because the other overload only looks the key up and changes nothing.
    return findKey(const_cast<RegistryStore&>(store), path);
}

// The new key's position is the size before the append, so index and vector agree once both steps
// are done. An existing key keeps the spelling it was first given, and no parent keys are added.
// The reference may dangle after the next key is appended.
RegistryKey& createKey(RegistryStore& store, std::string_view path)
{
    auto [place, added] = store.keyIndex.emplace(folded(path), store.keys.size());
    if (added)
        store.keys.push_back({std::string(path), {}, {}});
    return store.keys[place->second];
}

void deleteKeyTree(RegistryStore& store, std::string_view path)
{
    // Every key is compared by path, so subkeys go even when the top key itself has no entry.
    // Positions are rebuilt only if something was erased.
    if (std::erase_if(store.keys, [path](const RegistryKey& key) { return isAtOrBelow(key.path, path); }))
        reindexKeys(store);
}

const RegistryValue* findValue(const RegistryKey& key, std::string_view name)
{
    auto found = key.valueIndex.find(folded(name));
    return found == key.valueIndex.end() ? nullptr : &key.values[found->second];
}

// On replacement the name keeps its old spelling and only type and data change.
void setValue(RegistryKey& key, std::string_view name, std::uint32_t type, std::span<const std::uint8_t> data)
{
    auto [place, added] = key.valueIndex.emplace(folded(name), key.values.size());
    if (added) {
        key.values.push_back({std::string(name), type, {data.begin(), data.end()}});
        return;
    }
    RegistryValue& value = key.values[place->second];
    value.type = type;
    value.data.assign(data.begin(), data.end());
}

void deleteValue(RegistryKey& key, std::string_view name)
{
    if (std::erase_if(key.values, [name](const RegistryValue& v) { return registryNamesEqual(v.name, name); }))
        reindexValues(key);
}

// Any failure of stat, not just a missing file, gives the stamp with exists false. The inode makes
// a file renamed into place differ even at equal size and time.
FileStamp fileStamp(const std::string& path)
{
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0)
        return {};
    return {true, static_cast<std::uint64_t>(st.st_dev), static_cast<std::uint64_t>(st.st_ino),
            static_cast<std::int64_t>(st.st_size),
            static_cast<std::int64_t>(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec};
}

RegistryLoad loadRegistryFile(RegistryFile& file)
{
    // Taken before the bytes are read: if another process writes during the read, the stamp is
    // already out of date and the next refresh reads the file again. Taken afterwards, it could
    // hide that change.
    file.stamp = fileStamp(file.path);
    file.store = {};
    file.errors.clear();
    file.unparsedOriginal.clear();
    file.backUpBeforeRewrite = false;
    bool missing = false;
    auto bytes = readWholeFile(file.path, &missing);
    if (!bytes) {
        file.state = missing ? RegistryLoad::Missing : RegistryLoad::Unreadable;
        return file.state;
    }
    ParsedRegistry parsed = parseRegistryText(*bytes);
    file.store = std::move(parsed.store);
    file.errors = std::move(parsed.errors);
    file.state = file.errors.empty() ? RegistryLoad::Loaded : RegistryLoad::LoadedWithErrors;
    // Comments alone also call for a backup, although the state is then Loaded.
    file.backUpBeforeRewrite = !file.errors.empty() || parsed.comments;
    if (file.backUpBeforeRewrite) {
        file.unparsedOriginal = std::move(*bytes);
        // These bytes have no backup yet. An older path left here would make saveRegistryFile skip
        // the copy.
        file.backupPath.clear();
    }
    return file.state;
}

// A reload replaces the whole store, so changes not yet saved are dropped and pointers to its keys
// and values become invalid. A file that is still missing has an equal stamp and is not read
// again.
bool refreshRegistryFile(RegistryFile& file)
{
    if (fileStamp(file.path) == file.stamp)
        return false;
    loadRegistryFile(file);
    return true;
}

std::string registryBackupPath(const RegistryFile& file)
{
    if (!file.backupPath.empty())
        return file.backupPath;
    std::string backup = file.path + ".bak";
    // Tries ".bak", then ".bak.2" up to ".bak.99"; if that last one exists too, n is 100 and the
    // result is empty.
    for (int n = 2; fileStamp(backup).exists; ++n) {
        if (n > 99)
            return {};
        backup = file.path + ".bak." + std::to_string(n);
    }
    return backup;
}

int saveRegistryFile(RegistryFile& file)
{
    // The store is empty here because the read failed, not because the file is, so writing it
    // would wipe out the content.
    if (file.state == RegistryLoad::Unreadable) {
        file.lastError = "cannot read " + quotedName(file.path) + ", so it is not written over";
        return 0;
    }
    std::size_t slash = file.path.find_last_of('/');
    // A path without a slash, or with its only slash at the front, has no folder to make.
    if (slash != std::string::npos && slash > 0 && !makeFolders(file.path.substr(0, slash))) {
        file.lastError =
            "cannot make the folder " + quotedName(file.path.substr(0, slash)) + ": " + std::strerror(errno);
        return 0;
    }
    // The path is set once the copy is written, so when the write further down fails, the next try
    // does not make a second backup.
    if (file.backUpBeforeRewrite && file.backupPath.empty()) {
        std::string backup = registryBackupPath(file);
        if (backup.empty()) {
            file.lastError = "no free name for a backup of " + quotedName(file.path);
            return 0;
        }
        if (!replaceFile(backup, file.unparsedOriginal)) {
            file.lastError = "cannot write " + quotedName(backup) + ": " + std::strerror(errno);
            return 0;
        }
        file.backupPath = backup;
    }
    std::string text = formatRegistryText(file.store);
    if (!replaceFile(file.path, std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()))) {
        file.lastError = "cannot write " + quotedName(file.path) + ": " + std::strerror(errno);
        return 0;
    }
    file.lastError.clear();
    // Stamped after the write, so that refreshRegistryFile does not take this program's own save
    // for a change by another process.
    file.stamp = fileStamp(file.path);
    // The file on disk is now one this program wrote in full.
    file.state = RegistryLoad::Loaded;
    file.errors.clear();
    // The backup holds these bytes now. backupPath stays set, so registryBackupPath still tells
    // where they went.
    file.unparsedOriginal.clear();
    file.backUpBeforeRewrite = false;
    return 1;
}

} // namespace platform
