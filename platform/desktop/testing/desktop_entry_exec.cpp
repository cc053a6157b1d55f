/*
 * Turns the text of a desktop entry into the argument list a launcher would start, as an
 * independent reading against which written entries can be checked. The value passes through a
 * fixed pipeline: the last Exec line of the main group is found, checked as UTF-8, its string
 * escapes undone, %% reduced to %, and the result split at unquoted blanks. Each stage returns
 * none on a broken rule, and the first failure ends the whole reading.
 */
#include "platform/desktop/testing/desktop_entry_exec.h"

#include <nlohmann/json.hpp>

namespace lumora::platform::desktop::testing {
namespace {

constexpr std::string_view kBlanks = " \t";
// Newline separates arguments too, because an unescaped \n escape has already become a real
// newline by the time the command is split.
constexpr std::string_view kArgumentSeparators = " \t\n";
// Characters an argument may hold only inside quotes.
constexpr std::string_view kReserved = "\"'\\><~|&;$*?#()`";
// Characters that take a backslash inside quotes.
constexpr std::string_view kEscapedInQuotes = "\"`$\\";

// Strips spaces and tabs at both ends, so " a b\t" gives "a b"; a blank-only text gives an empty
// view.
std::string_view trimmed(std::string_view text) {
  const auto first = text.find_first_not_of(kBlanks);
  if (first == std::string_view::npos) return {};
  return text.substr(first, text.find_last_not_of(kBlanks) - first + 1);
}

// The raw Exec value of the main group; the last one counts.
std::optional<std::string_view> rawExecValue(std::string_view entry) {
  std::optional<std::string_view> exec;
  bool inMainGroup = false;
  while (!entry.empty()) {
    const auto end = entry.find('\n');
    const std::string_view line = entry.substr(0, end);
    entry = end == std::string_view::npos ? std::string_view() : entry.substr(end + 1);
    // Only the line's first character is tested, so a group header must start the line and match
    // "[Desktop Entry]" exactly to open the main group.
    if (line.empty() || line.front() == '#') continue;
    if (line.front() == '[') {
      inMainGroup = line == "[Desktop Entry]";
      continue;
    }
    const auto equals = line.find('=');
    if (!inMainGroup || equals == std::string_view::npos) continue;
    if (trimmed(line.substr(0, equals)) == "Exec") exec = trimmed(line.substr(equals + 1));
  }
  return exec;
}

bool isUtf8(std::string_view text) {
  try {
    // Building and dumping a JSON string throws type_error on bytes that are not valid UTF-8,
    // which serves as the validity check.
    static_cast<void>(nlohmann::json(std::string(text)).dump());
    return true;
  } catch (const nlohmann::json::type_error&) {
    return false;
  }
}

// The value with the escapes of a string value undone.
std::optional<std::string> unescapedString(std::string_view value) {
  std::string text;
  for (std::size_t i = 0; i < value.size(); ++i) {
    if (value[i] != '\\') {
      text += value[i];
      continue;
    }
    // A backslash at the very end escapes nothing and refuses the whole value.
    if (++i == value.size()) return std::nullopt;
    switch (value[i]) {
      case 's': text += ' '; break;
      case 'n': text += '\n'; break;
      case 't': text += '\t'; break;
      case 'r': text += '\r'; break;
      case '\\': text += '\\'; break;
      default: return std::nullopt;
    }
  }
  return text;
}

// %% becomes %; any other field code is refused.
std::optional<std::string> withoutFieldCodes(std::string_view command) {
  std::string text;
  for (std::size_t i = 0; i < command.size(); ++i) {
    if (command[i] != '%') {
      text += command[i];
      continue;
    }
    // A lone % at the end, or one followed by anything but % (as in %f), refuses the command;
    // "50%%" gives "50%".
    if (++i == command.size() || command[i] != '%') return std::nullopt;
    text += '%';
  }
  return text;
}

bool isOneOf(char c, std::string_view set) { return set.find(c) != std::string_view::npos; }

// A quoted argument starting at `command[i]` (the opening quote); `i` ends past the closing one.
std::optional<std::string> quotedArgument(std::string_view command, std::size_t& i) {
  std::string argument;
  for (++i; i < command.size(); ++i) {
    const char c = command[i];
    if (c == '"') {
      ++i;
      return argument;
    }
    if (c == '`' || c == '$') return std::nullopt;
    if (c == '\\') {
      // An escape keeps only the escaped character, so the quoted text "a\$b" yields a$b; a
      // backslash before any other character refuses it.
      if (++i == command.size() || !isOneOf(command[i], kEscapedInQuotes)) return std::nullopt;
    }
    argument += command[i];
  }
  // Reaching the end without a closing quote refuses the argument.
  return std::nullopt;
}

std::optional<std::vector<std::string>> splitArguments(std::string_view command) {
  std::vector<std::string> arguments;
  std::size_t i = 0;
  while (i < command.size()) {
    if (isOneOf(command[i], kArgumentSeparators)) {
      ++i;
      continue;
    }
    if (command[i] == '"') {
      // A quoted argument is quoted in whole: a blank or the end follows its closing quote.
      auto argument = quotedArgument(command, i);
      // Text glued to a closing quote, as in "a"b, refuses the command.
      if (!argument || (i < command.size() && !isOneOf(command[i], kArgumentSeparators))) return std::nullopt;
      arguments.push_back(std::move(*argument));
      continue;
    }
    std::string argument;
    for (; i < command.size() && !isOneOf(command[i], kArgumentSeparators); ++i) {
      // A '"' inside an unquoted argument is also reserved, so quotes can only open an argument.
      if (isOneOf(command[i], kReserved)) return std::nullopt;
      argument += command[i];
    }
    arguments.push_back(std::move(argument));
  }
  // An empty or blank-only command gives an empty list rather than none.
  return arguments;
}

}  // namespace

std::optional<std::vector<std::string>> execArguments(std::string_view entry) {
  const auto raw = rawExecValue(entry);
  if (!raw || !isUtf8(*raw)) return std::nullopt;
  // String escapes are undone before field codes and splitting, so \s becomes a space that can
  // then separate arguments.
  const auto command = unescapedString(*raw);
  if (!command) return std::nullopt;
  const auto expanded = withoutFieldCodes(*command);
  if (!expanded) return std::nullopt;
  return splitArguments(*expanded);
}

}  // namespace lumora::platform::desktop::testing
