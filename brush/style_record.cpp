/*
 * Turns ids and names from the style data into views of text resources, and picks single strings
 * out of them. Keyword ids index a table that is split on first use, list ids are looked up in a
 * fixed array, and record names become lower-case resource paths. A lookup that fails gives an
 * empty view, so callers can't tell a missing entry from an empty one. The views point into the
 * resource text and own nothing.
 */
#include "brush/style_record.h"

#include <array>
#include <string>

#include "resources/resource_data.h"

namespace brush {

namespace {

constexpr int kFirstKeyword = 31401;
constexpr int kKeywordCount = 85;

struct StyleList {
    int id;
    const char* resource; // path below resources/data/, stored in lower case
};

constexpr std::array<StyleList, 14> kStyleLists{{
    {2020, "brush/lists/paintstyle"},
    {2021, "brush/lists/spraystyle"},
    {2022, "brush/lists/clonestyle"},
    {2023, "brush/lists/texturestyle"},
    {2024, "brush/lists/smearstyle"},
    {2025, "brush/lists/eraserstyle"},
    {2030, "brush/lists/sharpstyle"},
    {2031, "brush/lists/smoothstyle"},
    {2032, "brush/lists/lightenstyle"},
    {2033, "brush/lists/darkenstyle"},
    {2050, "brush/lists/pencilstyle"},
    {2051, "brush/lists/drawshapestyle"},
    {2052, "brush/lists/drawfreestyle"},
    {2055, "brush/lists/strokestyle"}, // no such file ships
}};

// The keyword table, split once from its text resource ("31401\tDEFAULT\n" lines).
const std::array<std::string_view, kKeywordCount>& keywordTable()
{
    // The static local is filled on the first call only. Its views are kept until the program
    // ends, so the resource text has to stay in memory as long.
    static const std::array<std::string_view, kKeywordCount> table = [] {
        std::array<std::string_view, kKeywordCount> t{};
        std::string_view text = resources::findTextResource("brush/keywords.txt");
        while (!text.empty()) {
            std::size_t end = text.find('\n');
            std::string_view line = text.substr(0, end);
            // A last line without a newline leaves nothing to scan, which ends the loop.
            text = end == std::string_view::npos ? std::string_view{} : text.substr(end + 1);
            std::size_t tab = line.find('\t');
            if (tab == std::string_view::npos)
                continue;
            int id = 0;
            for (char c : line.substr(0, tab))
                id = id * 10 + (c - '0');
            // Id 31401 goes to slot 0 and 31485 to slot 84; other ids are skipped. If an id occurs
            // twice, the later line wins.
            if (id >= kFirstKeyword && id < kFirstKeyword + kKeywordCount)
                t[static_cast<std::size_t>(id - kFirstKeyword)] = line.substr(tab + 1);
        }
        return t;
    }();
    return table;
}

constexpr char lowerAscii(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

} // namespace

std::string_view keywordString(int id)
{
    if (id < kFirstKeyword || id >= kFirstKeyword + kKeywordCount)
        return {};
    return keywordTable()[static_cast<std::size_t>(id - kFirstKeyword)];
}

std::string_view styleListResource(int listId)
{
    for (const StyleList& list : kStyleLists)
        if (list.id == listId)
            return resources::findTextResource(list.resource);
    return {};
}

std::string_view styleRecordResource(std::string_view recordName)
{
    // Record names are at most a few characters; anything long names nothing.
    if (recordName.empty() || recordName.size() > 64)
        return {};
    std::string path = "brush/records/";
    for (char c : recordName) {
        // Separators and dots are refused, so a name can't lead to a path outside brush/records/.
        if (c == '/' || c == '\\' || c == '.')
            return {};
        // The resource paths are in lower case, so folding the name here is what makes the lookup
        // ignore case.
        path += lowerAscii(c);
    }
    return resources::findTextResource(path);
}

bool equalsIgnoringCase(std::string_view a, std::string_view b)
{
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (lowerAscii(a[i]) != lowerAscii(b[i]))
            return false;
    return true;
}

// Counts terminators from the start on each call. In "A\0\0B" token 0 is "A", token 1 is empty and
// token 2 is "B"; token 3 finds no further NUL and is empty too. A final token without a NUL runs
// to the end of the record.
std::string_view recordToken(std::string_view record, int k)
{
    std::size_t pos = 0;
    for (int i = 0; i < k; ++i) {
        std::size_t end = record.find('\0', pos);
        if (end == std::string_view::npos)
            return {};
        pos = end + 1;
    }
    if (pos >= record.size())
        return {};
    std::size_t end = record.find('\0', pos);
    return record.substr(pos, end == std::string_view::npos ? std::string_view::npos : end - pos);
}

} // namespace brush
