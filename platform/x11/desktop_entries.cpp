/*
 * Reads desktop files into DesktopEntry values and indexes them, so a window's WM_CLASS can be
 * matched to an application. scan walks each data folder's applications tree and turns each path
 * into an id. It reads files within the size cap through readSmallFile and keeps what
 * parseDesktopEntry accepts; the first folder to hold an id claims it. The index constructor then
 * builds four maps from strings to positions in entries_, and match consults them in a fixed
 * order.
 */
#include "platform/x11/desktop_entries.h"

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <set>
#include <system_error>

namespace lumora::platform::x11 {
namespace {

namespace fs = std::filesystem;

// Both caps bound the work. Larger files are skipped by readSmallFile and cut short by
// parseDesktopEntry. The file count spans all folders of one scan and counts every directory entry
// visited, not only desktop files.
constexpr std::size_t kMaxFileBytes = 64 * 1024;
constexpr std::size_t kMaxFiles = 20000;

// Strips spaces and tabs at both ends and a trailing carriage return, so files with CRLF line ends
// give the same keys and values.
std::string_view trimmed(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r')) s.remove_suffix(1);
  return s;
}

std::string lowered(std::string_view s) {
  std::string out(s);
  // The cast to unsigned char keeps bytes above 127 from reaching std::tolower as negative values.
  std::transform(out.begin(), out.end(), out.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return out;
}

// Unescapes a desktop file string value (\s \n \t \r \\).
std::string unescaped(std::string_view value) {
  std::string out;
  for (std::size_t i = 0; i < value.size(); ++i) {
    if (value[i] != '\\' || i + 1 == value.size()) {
      out += value[i];
      continue;
    }
    // A backslash that ends the value was kept as it is just above. Here \n becomes a space and \r
    // is dropped, so the result stays on one line. An unknown escape such as \; keeps only its
    // second character.
    const char next = value[++i];
    switch (next) {
      case 's': out += ' '; break;
      case 'n': out += ' '; break;
      case 't': out += '\t'; break;
      case 'r': break;
      default: out += next; break;
    }
  }
  return out;
}

// The program of an Exec value: its first word (quotes allowed), without folders. "env VAR=x
// program" starts many entries; the program is the first word after the assignments, read the
// same way, and a chain of env (which a file may repeat thousands of times) is walked, not recursed.
std::string executableOf(std::string_view exec) {
  // Each pass reads one word and either returns it or, for env, skips the assignments and loops on
  // the rest. Example: "env A=1 env B=2 /opt/tool/bin/tool --flag" takes two passes to reach
  // "/opt/tool/bin/tool", which gives "tool".
  while (true) {
    exec = trimmed(exec);
    std::string word;
    std::size_t wordLength = 0;  // with its quotes
    if (!exec.empty() && exec.front() == '"') {
      const std::size_t end = exec.find('"', 1);
      word = std::string(exec.substr(1, end == std::string_view::npos ? std::string_view::npos : end - 1));
      // An opening quote without a closing one takes the rest of the value as the word.
      wordLength = end == std::string_view::npos ? exec.size() : end + 1;
    } else {
      word = std::string(exec.substr(0, exec.find_first_of(" \t")));
      wordLength = word.size();
    }
    if (word != "env") {
      const std::size_t slash = word.rfind('/');
      return slash == std::string::npos ? word : word.substr(slash + 1);
    }
    std::string_view rest = trimmed(exec.substr(wordLength));
    while (!rest.empty()) {
      const std::string_view next = rest.substr(0, rest.find_first_of(" \t"));
      // Stops at the first word without '=', which is taken as the command. An empty rest means
      // env named no program, and the result is empty.
      if (next.find('=') == std::string_view::npos) break;
      rest = trimmed(rest.substr(next.size()));
    }
    if (rest.empty()) return {};
    exec = rest;
  }
}

bool isTrue(std::string_view value) { return trimmed(value) == "true"; }

// "org.gnome.Terminal" → "terminal"; ids without dots give nothing.
std::optional<std::string> lastDomainPart(std::string_view id) {
  // A trailing dot, as in "a.", gives nothing rather than an empty key.
  const std::size_t dot = id.rfind('.');
  if (dot == std::string_view::npos || dot + 1 == id.size()) return std::nullopt;
  return lowered(id.substr(dot + 1));
}

std::optional<std::string> readSmallFile(const fs::path& path) {
  std::error_code error;
  const auto size = fs::file_size(path, error);
  if (error || size > kMaxFileBytes) return std::nullopt;
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  std::string text(static_cast<std::size_t>(size), '\0');
  in.read(text.data(), static_cast<std::streamsize>(text.size()));
  // The string is sized from file_size and then cut to what was actually read, in case the file
  // shrank meanwhile.
  text.resize(static_cast<std::size_t>(in.gcount()));
  return text;
}

}  // namespace

std::optional<DesktopEntry> parseDesktopEntry(std::string_view text, std::string id, fs::path path) {
  text = text.substr(0, kMaxFileBytes);
  bool inEntry = false;
  bool application = false;
  bool shown = true;
  DesktopEntry entry{std::move(id), {}, {}, {}, {}, std::move(path)};
  while (!text.empty()) {
    const std::size_t end = text.find('\n');
    const std::string_view line = trimmed(text.substr(0, end));
    text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
    if (line.empty() || line.front() == '#') continue;
    if (line.front() == '[') {
      // This keeps keys of later groups, such as a Desktop Action's Name, from overwriting the
      // entry's. Groups before [Desktop Entry] are skipped.
      if (inEntry) break;  // the entry's group is over
      inEntry = line == "[Desktop Entry]";
      continue;
    }
    if (!inEntry) continue;
    const std::size_t equals = line.find('=');
    if (equals == std::string_view::npos) continue;
    const std::string_view key = trimmed(line.substr(0, equals));
    const std::string_view value = trimmed(line.substr(equals + 1));
    // Keys match exactly, so localized keys like Name[de] are ignored. A repeated key keeps its
    // last value.
    if (key == "Type") {
      application = value == "Application";
    } else if (key == "Name") {
      entry.name = sanitizedUtf8(unescaped(value), 256);
    } else if (key == "StartupWMClass") {
      entry.startupWMClass = sanitizedUtf8(unescaped(value), 256);
    } else if (key == "Exec") {
      entry.executable = sanitizedUtf8(executableOf(value), 256);
    } else if (key == "Icon") {
      entry.icon = sanitizedUtf8(unescaped(value), 1024);
    } else if (key == "NoDisplay" || key == "Hidden") {
      if (isTrue(value)) shown = false;
    }
  }
  if (!application || !shown || entry.name.empty()) return std::nullopt;
  return entry;
}

DesktopEntryIndex::DesktopEntryIndex(std::vector<DesktopEntry> entries) : entries_(std::move(entries)) {
  for (std::size_t i = 0; i < entries_.size(); ++i) {
    const DesktopEntry& e = entries_[i];
    // emplace keeps the first index for a key, so when two entries share a key the earlier one in
    // entries_ wins. byLowerId_ holds both the lower-cased id and the last part of a
    // reverse-domain id.
    byId_.emplace(e.id, i);
    byLowerId_.emplace(lowered(e.id), i);
    if (auto part = lastDomainPart(e.id)) byLowerId_.emplace(*part, i);
    if (!e.startupWMClass.empty()) byStartupClass_.emplace(e.startupWMClass, i);
    if (!e.executable.empty()) byExecutable_.emplace(lowered(e.executable), i);
  }
}

std::vector<fs::path> DesktopEntryIndex::dataFolders() {
  std::vector<fs::path> folders;
  const char* home = std::getenv("XDG_DATA_HOME");
  if (home != nullptr && *home == '/') {
    folders.emplace_back(home);
  } else if (const char* user = std::getenv("HOME"); user != nullptr && *user == '/') {
    folders.push_back(fs::path(user) / ".local/share");
  }
  const char* dirs = std::getenv("XDG_DATA_DIRS");
  // An unset or empty XDG_DATA_DIRS falls back to the specification's default list.
  const std::string_view list = dirs != nullptr && *dirs != '\0' ? dirs : "/usr/local/share:/usr/share";
  std::size_t at = 0;
  // Runs once past the last ':' so the final piece is read too. Empty pieces and relative paths
  // are dropped. Example: "/a::/b:rel" gives /a and /b.
  while (at <= list.size()) {
    const std::size_t end = std::min(list.find(':', at), list.size());
    const std::string_view folder = list.substr(at, end - at);
    if (!folder.empty() && folder.front() == '/') folders.emplace_back(folder);
    at = end + 1;
  }
  return folders;
}

DesktopEntryIndex DesktopEntryIndex::scan(const std::vector<fs::path>& folders) {
  std::vector<DesktopEntry> entries;
  std::set<std::string> seen;
  std::size_t files = 0;
  for (const fs::path& folder : folders) {
    const fs::path applications = folder / "applications";
    std::error_code error;
    fs::recursive_directory_iterator it(applications, fs::directory_options::skip_permission_denied, error);
    for (; !error && it != fs::recursive_directory_iterator(); it.increment(error)) {
      if (++files > kMaxFiles) break;
      const fs::path& path = it->path();
      if (path.extension() != ".desktop" || !it->is_regular_file(error)) continue;
      std::string id = fs::relative(path, applications, error).replace_extension().generic_string();
      // Example: applications/kde/editor.desktop becomes the id "kde-editor".
      std::replace(id.begin(), id.end(), '/', '-');
      // The first folder that has an id hides the later ones, also when its file is not shown.
      if (!seen.insert(id).second) continue;
      const auto text = readSmallFile(path);
      if (!text) continue;
      if (auto entry = parseDesktopEntry(*text, id, path)) entries.push_back(std::move(*entry));
    }
  }
  return DesktopEntryIndex(std::move(entries));
}

const DesktopEntry* DesktopEntryIndex::match(const WmClass& wmClass) const {
  const auto find = [&](const auto& map, const std::string& key) -> const DesktopEntry* {
    if (key.empty()) return nullptr;
    const auto it = map.find(key);
    return it == map.end() ? nullptr : &entries_[it->second];
  };
  // The lambda's empty-key check keeps an empty class or instance from matching anything.
  // StartupWMClass is compared exactly; ids are compared exactly and then lower-cased; programs
  // are compared only with the lower-cased instance.
  for (const std::string* name : {&wmClass.className, &wmClass.instance}) {
    if (auto* e = find(byStartupClass_, *name)) return e;
  }
  for (const std::string* name : {&wmClass.className, &wmClass.instance}) {
    if (auto* e = find(byId_, *name)) return e;
    if (auto* e = find(byLowerId_, lowered(*name))) return e;
  }
  return find(byExecutable_, lowered(wmClass.instance));
}

const DesktopEntry* DesktopEntryIndex::byId(std::string_view id) const {
  const auto it = byId_.find(id);
  return it == byId_.end() ? nullptr : &entries_[it->second];
}

const DesktopEntry* DesktopEntryIndex::byPath(const fs::path& path) const {
  for (const DesktopEntry& e : entries_) {
    if (e.path == path) return &e;
  }
  return nullptr;
}

}  // namespace lumora::platform::x11
