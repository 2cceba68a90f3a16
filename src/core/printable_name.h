// A name as it may be shown: on a terminal, a control byte in a file name
// would be taken as a command.
#pragma once

#include <string>
#include <string_view>

// name with every byte below 0x20, and 0x7F, shown as '?', the way ls
// shows a name at a terminal. Every other byte, UTF-8 included, stays as
// it is.
std::string PrintableName(std::string_view name);

// Whether name is well-formed UTF-8 (no overlong forms, no surrogates,
// nothing past U+10FFFF).
bool IsUtf8(std::string_view name);
