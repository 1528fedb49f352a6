#pragma once
// The display-name tables through which a macro names a brush style by index.

#include <span>
#include <string_view>

namespace macro {

// The display names command byte `row` indexes (brush and drawing rows); empty for
// rows that carry no style index.
std::span<const std::string_view> styleNames(int row);

// The name that index `index` selects for command byte `row`: an index outside the
// table selects its first name; SmoothBrush always takes the second entry of the
// sharpen/smooth table.
std::string_view styleNameFor(int row, int index);

} // namespace macro
