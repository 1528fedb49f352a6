#pragma once
// Reading the shipped style resources: the keyword strings, the style lists and the
// 32-token style records. Used by the style parse only.

#include <string_view>

namespace brush {

// Keyword string `id` (31401..31485) of the program's string table, or an empty view.
std::string_view keywordString(int id);

// The list resource of a style list id, or an empty view when the id names no list
// or no list ships for it.
std::string_view styleListResource(int listId);

// The record resource of a record name (case ignored), or an empty view.
std::string_view styleRecordResource(std::string_view recordName);

// True when a and b are equal ignoring ASCII letter case (and of equal length).
bool equalsIgnoringCase(std::string_view a, std::string_view b);

// Token k (0..31) of a record: the k-th NUL-terminated string from the start, or an
// empty view when the record ends before it.
std::string_view recordToken(std::string_view record, int k);

} // namespace brush
