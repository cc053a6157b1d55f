#include "platform/desktop/xdg_autostart_login_items.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <fstream>
#include <string_view>
#include <system_error>
#include <utility>

#include "platform/desktop/atomic_file.h"

namespace lumora::platform::desktop {
namespace {

constexpr mode_t kEntryMode = 0644;

bool hasControlCharacter(std::string_view text) {
  return std::any_of(text.begin(), text.end(), [](char c) {
    const auto byte = static_cast<unsigned char>(c);
    return byte < 0x20 || byte == 0x7f;
  });
}

// What a byte of UTF-8 starts: a sequence of `length` bytes (none for a byte that starts none) whose
// lead contributes the bits of `bits` and which encodes a code point of at least `least`.
struct Lead {
  std::size_t length = 0;
  unsigned bits = 0;
  char32_t least = 0;
};

Lead leadOf(unsigned char byte) {
  if (byte < 0x80) return {1, 0x7f, 0};
  if (byte < 0xc0) return {};
  if (byte < 0xe0) return {2, 0x1f, 0x80};
  if (byte < 0xf0) return {3, 0x0f, 0x800};
  if (byte < 0xf8) return {4, 0x07, 0x10000};
  return {};
}

// Well-formed UTF-8: no stray or missing continuation bytes, no overlong forms, no surrogates,
// nothing beyond U+10FFFF.
bool isUtf8(std::string_view text) {
  while (!text.empty()) {
    const auto lead = static_cast<unsigned char>(text.front());
    const Lead sequence = leadOf(lead);
    if (sequence.length == 0 || text.size() < sequence.length) return false;
    char32_t codePoint = lead & sequence.bits;
    for (std::size_t i = 1; i < sequence.length; ++i) {
      const auto byte = static_cast<unsigned char>(text[i]);
      if ((byte & 0xc0u) != 0x80) return false;
      codePoint = (codePoint << 6) | (byte & 0x3fu);
    }
    const bool surrogate = codePoint >= 0xd800 && codePoint <= 0xdfff;
    if (codePoint < sequence.least || codePoint > 0x10ffff || surrogate) return false;
    text.remove_prefix(sequence.length);
  }
  return true;
}

// Why `program` cannot be the entry's command; none when it can.
std::optional<std::string> unfitProgram(std::string_view program) {
  // A launcher reads the entry line by line, and reads its values as UTF-8 text only.
  if (hasControlCharacter(program)) return "its path holds a control character";
  if (!isUtf8(program)) return "its path is not UTF-8 text";
  return std::nullopt;
}

// `program` as the Exec key's one quoted argument. Inside the quotes `"`, `` ` ``, `$` and `\` take a
// backslash and `%` is doubled (it starts field codes); then the value's own escaping doubles
// every backslash. So nothing in the path can end the argument or expand into another.
std::string execValue(std::string_view program) {
  std::string quoted = "\"";
  for (const char c : program) {
    if (c == '"' || c == '`' || c == '$' || c == '\\') {
      quoted += '\\';
    } else if (c == '%') {
      quoted += '%';
    }
    quoted += c;
  }
  quoted += '"';
  std::string value;
  for (const char c : quoted) {
    if (c == '\\') value += '\\';
    value += c;
  }
  return value;
}

std::string_view trimmed(std::string_view text) {
  const auto first = text.find_first_not_of(" \t");
  if (first == std::string_view::npos) return {};
  const auto last = text.find_last_not_of(" \t\r");
  return text.substr(first, last - first + 1);
}

// Whether the main group of the entry says the session should not start it.
bool switchedOff(std::istream& entry) {
  bool inMainGroup = false;
  std::string line;
  while (std::getline(entry, line)) {
    const std::string_view text = trimmed(line);
    if (text.starts_with('[')) {
      inMainGroup = text == "[Desktop Entry]";
      continue;
    }
    const auto equals = text.find('=');
    if (!inMainGroup || equals == std::string_view::npos) continue;
    const std::string_view key = trimmed(text.substr(0, equals));
    const std::string_view value = trimmed(text.substr(equals + 1));
    if ((key == "Hidden" && value == "true") || (key == "X-GNOME-Autostart-enabled" && value == "false")) return true;
  }
  return false;
}

}  // namespace

std::optional<std::filesystem::path> XdgAutostartLoginItems::defaultEntryPath(const EnvironmentLookup& environment) {
  const auto configHome = xdgConfigHome(environment);
  if (!configHome) return std::nullopt;
  return *configHome / "autostart" / "lumora2.desktop";
}

XdgAutostartLoginItems::XdgAutostartLoginItems(std::filesystem::path entryFile, std::string executable)
    : entryFile_(std::move(entryFile)), executable_(std::move(executable)) {}

LoginItemStatus XdgAutostartLoginItems::status() {
  // An entry the session cannot read starts nothing either.
  std::error_code error;
  if (!std::filesystem::is_regular_file(entryFile_, error)) return LoginItemStatus::notRegistered;
  std::ifstream entry(entryFile_);
  if (!entry) return LoginItemStatus::notRegistered;
  return switchedOff(entry) ? LoginItemStatus::notRegistered : LoginItemStatus::enabled;
}

std::optional<std::string> XdgAutostartLoginItems::registerItem() {
  if (const auto unfit = unfitProgram(executable_)) {
    return "cannot start the application at login: " + *unfit + ", which an autostart entry cannot hold";
  }
  const std::string contents = "[Desktop Entry]\n"
                               "Type=Application\n"
                               "Name=Lumora 2\n"
                               "Exec=" + execValue(executable_) + "\n"
                               "X-GNOME-Autostart-enabled=true\n";
  if (auto error = writeFileAtomically(entryFile_, contents, kEntryMode)) {
    return "cannot write the autostart entry " + entryFile_.string() + " (" + *error + ")";
  }
  return std::nullopt;
}

std::optional<std::string> XdgAutostartLoginItems::unregisterItem() {
  if (::unlink(entryFile_.c_str()) == 0 || errno == ENOENT || errno == ENOTDIR) return std::nullopt;
  return "cannot remove the autostart entry " + entryFile_.string() + " (" + describeError(errno) + ")";
}

}  // namespace lumora::platform::desktop
