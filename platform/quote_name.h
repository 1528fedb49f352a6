#pragma once
// A file name for a message, in double quotes as `ls --quoting-style=c` shows it:
// a name that holds a newline or bytes that are not UTF-8 still makes one line,
// and the user can tell exactly which bytes it holds.

#include <string>
#include <string_view>

namespace platform {

// "name": \" and \\ escaped, \a \b \t \n \v \f \r for those controls, every other
// control byte and every byte that is not part of a UTF-8 character as \ooo.
std::string quotedName(std::string_view name);

} // namespace platform
