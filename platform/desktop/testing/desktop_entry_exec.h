#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace lumora::platform::desktop::testing {

// The command a session starts for a desktop entry, read the way the desktop-entry specification
// tells launchers to read it, independently of the code that writes entries:
// - the Exec key of the [Desktop Entry] group, blanks around '=' ignored, the last one counting;
// - the value must be UTF-8 text; its string escapes \s \n \t \r \\ are undone;
// - the command is split into arguments at unquoted blanks; double quotes group an argument, and
//   inside them \" \` \$ \\ stand for the character;
// - %% stands for a percent sign.
// None when there is no Exec key or the value breaks a rule: an unknown escape, an open quote, a
// reserved character outside quotes, '"', '`' or '$' unescaped inside them, a field code (%f, %u…).
std::optional<std::vector<std::string>> execArguments(std::string_view entry);

}  // namespace lumora::platform::desktop::testing
