#include "platform/desktop/file_user_defaults.h"

#include <fcntl.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <utility>

#include "platform/desktop/atomic_file.h"
#include "platform/desktop/value_json.h"

namespace lumora::platform::desktop {
namespace {

constexpr mode_t kFileMode = 0600;

struct FileContents {
  bool missing = false;
  std::string text;
  std::optional<std::string> readError;
};

FileContents readFile(const std::filesystem::path& file) {
  const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    // A path through something that is no folder names no file either; writing will say why.
    FileContents failed;
    if (errno == ENOENT || errno == ENOTDIR) {
      failed.missing = true;
    } else {
      failed.readError = describeError(errno);
    }
    return failed;
  }
  FileContents contents;
  std::array<char, 8192> buffer{};
  for (;;) {
    const ssize_t count = ::read(fd, buffer.data(), buffer.size());
    if (count == 0) break;
    if (count < 0) {
      if (errno == EINTR) continue;
      contents.readError = describeError(errno);
      break;
    }
    contents.text.append(buffer.data(), static_cast<std::size_t>(count));
  }
  ::close(fd);
  return contents;
}

// nlohmann's description without its exception prefix and the bytes it last read, which may be
// anything at all in a corrupt file.
std::string describeParseError(const nlohmann::json::parse_error& error) {
  std::string text = error.what();
  if (const auto prefixEnd = text.find("] "); prefixEnd != std::string::npos) text.erase(0, prefixEnd + 2);
  if (const auto lastRead = text.find("; last read:"); lastRead != std::string::npos) text.erase(lastRead);
  return text;
}

// The store the text holds. Throws UnsupportedValue with the reason the text is no store.
std::map<std::string, Value> parseStore(const std::string& text) {
  nlohmann::json document;
  try {
    document = nlohmann::json::parse(text);
  } catch (const nlohmann::json::parse_error& error) {
    throw UnsupportedValue(describeParseError(error));
  }
  if (!document.is_object()) throw UnsupportedValue("not a JSON object");
  std::map<std::string, Value> values;
  for (const auto& [key, json] : document.items()) {
    try {
      values.emplace(key, fromJson(json));
    } catch (const UnsupportedValue& error) {
      throw UnsupportedValue("\"" + key + "\" holds " + error.what());
    }
  }
  return values;
}

std::string utcStamp() {
  const std::time_t now = std::chrono::system_clock::to_time_t(std::chrono::system_clock::now());
  std::tm parts{};
  ::gmtime_r(&now, &parts);
  std::array<char, 32> text{};
  std::strftime(text.data(), text.size(), "%Y%m%dT%H%M%SZ", &parts);
  return text.data();
}

// Renames without ever replacing `to`; answers 0 or the error number.
int renameNoReplace(const std::filesystem::path& from, const std::filesystem::path& to) {
  if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return 0;
  if (errno != EINVAL && errno != ENOSYS) return errno;
  // A file system without the flag: only another process picking the same name could race us.
  if (::access(to.c_str(), F_OK) == 0) return EEXIST;
  return ::rename(from.c_str(), to.c_str()) == 0 ? 0 : errno;
}

}  // namespace

std::optional<std::filesystem::path> FileUserDefaults::defaultPath(const EnvironmentLookup& environment) {
  const auto configHome = xdgConfigHome(environment);
  if (!configHome) return std::nullopt;
  return *configHome / "lumora2" / "defaults.json";
}

FileUserDefaults::FileUserDefaults(std::filesystem::path file, Reporter reporter)
    : file_(std::move(file)), reporter_(std::move(reporter)) {
  load();
}

void FileUserDefaults::load() {
  const FileContents contents = readFile(file_);
  if (contents.missing) return;
  std::string problem;
  if (contents.readError) {
    problem = "is unreadable (" + *contents.readError + ")";
  } else {
    try {
      values_ = parseStore(contents.text);
      return;
    } catch (const UnsupportedValue& error) {
      problem = "is corrupt (" + std::string(error.what()) + ")";
    }
  }
  reporter_(setAside(problem));
}

std::string FileUserDefaults::setAside(const std::string& problem) {
  const std::string head = "user defaults file " + file_.string() + " " + problem + "; ";
  const std::string stamp = utcStamp();
  for (int attempt = 1;; ++attempt) {
    std::filesystem::path aside = file_;
    aside += ".corrupt-" + stamp + (attempt > 1 ? "-" + std::to_string(attempt) : "");
    const int error = renameNoReplace(file_, aside);
    if (error == 0) return head + "kept as " + aside.string() + ", using defaults";
    if (error != EEXIST) {
      memoryOnly_ = true;
      return head + "it cannot be moved aside (" + describeError(error) +
             "), so it is left as it is and changes are kept in memory only; using defaults";
    }
  }
}

Value FileUserDefaults::object(const std::string& key) {
  std::lock_guard lock(mutex_);
  const auto found = values_.find(key);
  return found != values_.end() ? found->second : Value();
}

void FileUserDefaults::set(const std::string& key, const Value& value) {
  if (value.isAbsent()) {
    remove(key);
    return;
  }
  const auto refuse = [&](const std::string& what) {
    reporter_("user defaults cannot store " + what + " under \"" + key +
              "\"; only Booleans, finite numbers, strings, arrays and dictionaries of them can be stored");
  };
  try {
    nlohmann::json entry = nlohmann::json::object();
    entry[key] = toJson(value);
    // Serialising refuses text that is not UTF-8; find out now rather than at every later write.
    static_cast<void>(entry.dump());
  } catch (const UnsupportedValue& error) {
    return refuse(error.what());
  } catch (const nlohmann::json::type_error&) {
    return refuse("text that is not UTF-8");
  }
  std::optional<std::string> problem;
  {
    std::lock_guard lock(mutex_);
    values_[key] = value;
    problem = persist(key);
  }
  if (problem) reporter_(*problem);
}

void FileUserDefaults::remove(const std::string& key) {
  std::optional<std::string> problem;
  {
    std::lock_guard lock(mutex_);
    if (values_.erase(key) == 0) return;
    problem = persist(key);
  }
  if (problem) reporter_(*problem);
}

std::vector<std::string> FileUserDefaults::keys() {
  std::lock_guard lock(mutex_);
  std::vector<std::string> keys;
  keys.reserve(values_.size());
  for (const auto& entry : values_) keys.push_back(entry.first);
  return keys;
}

std::optional<std::string> FileUserDefaults::persist(const std::string& key) {
  if (memoryOnly_) return std::nullopt;
  nlohmann::json document = nlohmann::json::object();
  for (const auto& [name, value] : values_) document[name] = toJson(value);
  if (auto error = writeFileAtomically(file_, document.dump(2) + "\n", kFileMode)) {
    return "user defaults file " + file_.string() + " could not be written (" + *error + "); the change of \"" + key +
           "\" is kept in memory only";
  }
  return std::nullopt;
}

}  // namespace lumora::platform::desktop
