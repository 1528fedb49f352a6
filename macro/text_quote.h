#pragma once
// Quoted text of the text form: printable ASCII as it stands, '"' and '\' escaped,
// every other byte as \xHH, so that any bytes survive a round trip.

#include <string>
#include <string_view>

namespace macro {

std::string quoteText(std::string_view bytes);

} // namespace macro
