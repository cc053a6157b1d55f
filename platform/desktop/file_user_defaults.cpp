#include "platform/desktop/file_user_defaults.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <map>
#include <mutex>
#include <utility>

#include "platform/desktop/atomic_file.h"
#include "platform/desktop/value_json.h"
#include "runtime/runtime.h"

namespace lumora::platform::desktop {
namespace {

constexpr mode_t kFileMode = 0600;

using Values = std::map<std::string, Value>;
// Changes not yet in the file, by key; none for a removal.
using Changes = std::map<std::string, std::optional<Value>>;

struct FileContents {
  bool missing = false;
  FileStamp stamp;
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
  struct stat info {};
  if (::fstat(fd, &info) != 0) {
    contents.readError = describeError(errno);
    ::close(fd);
    return contents;
  }
  // Taken before reading: a change made while we read shows as a new stamp at the next look.
  contents.stamp = FileStamp::of(info);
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

// Far deeper than any setting nests, and shallow enough that turning the document into values,
// which recurses, never exhausts the stack.
constexpr int kDeepestNesting = 100;

// The store the text holds. Throws UnsupportedValue with the reason the text is no store.
Values parseStore(const std::string& text) {
  const auto limitNesting = [](int depth, nlohmann::json::parse_event_t event, nlohmann::json&) {
    const bool opens =
        event == nlohmann::json::parse_event_t::object_start || event == nlohmann::json::parse_event_t::array_start;
    if (opens && depth >= kDeepestNesting) {
      throw UnsupportedValue("values nested deeper than " + std::to_string(kDeepestNesting) + " levels");
    }
    return true;
  };
  nlohmann::json document;
  try {
    document = nlohmann::json::parse(text, limitNesting);
  } catch (const nlohmann::json::parse_error& error) {
    throw UnsupportedValue(describeParseError(error));
  } catch (const nlohmann::json::out_of_range&) {
    // A number beyond the range of a double ("1e400").
    throw UnsupportedValue("a number out of range");
  }
  if (!document.is_object()) throw UnsupportedValue("not a JSON object");
  Values values;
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

Values merged(Values values, const Changes& changes) {
  for (const auto& [key, change] : changes) {
    if (change) {
      values.insert_or_assign(key, *change);
    } else {
      values.erase(key);
    }
  }
  return values;
}

std::string serialised(const Values& values) {
  nlohmann::json document = nlohmann::json::object();
  for (const auto& [key, value] : values) document[key] = toJson(value);
  return document.dump(2) + "\n";
}

// `the change of "a" is` or `the changes of "a", "b" are`.
std::string changesOf(const Changes& changes) {
  std::string keys;
  for (const auto& entry : changes) keys += (keys.empty() ? "\"" : ", \"") + entry.first + "\"";
  return changes.size() == 1 ? "the change of " + keys + " is" : "the changes of " + keys + " are";
}

}  // namespace

// Everything the queued write needs, so that it may outlive the FileUserDefaults that made it.
class FileUserDefaults::Store : public std::enable_shared_from_this<Store> {
 public:
  Store(std::filesystem::path file, Reporter reporter)
      : file_(std::move(file)),
        reporter_(std::move(reporter)),
        queue_(runtime::current().makeSerialQueue("com.lumora.userDefaults")) {}

  Value object(const std::string& key) {
    refreshUnlessBusy();
    std::lock_guard lock(mutex_);
    if (const auto change = unwritten_.find(key); change != unwritten_.end()) return change->second.value_or(Value());
    const auto found = disk_.find(key);
    return found != disk_.end() ? found->second : Value();
  }

  std::vector<std::string> keys() {
    refreshUnlessBusy();
    std::lock_guard lock(mutex_);
    std::vector<std::string> keys;
    for (const auto& entry : merged(disk_, unwritten_)) keys.push_back(entry.first);
    return keys;
  }

  // Remembers the change (none: a removal) and makes sure a write will come.
  void change(const std::string& key, std::optional<Value> value) {
    std::lock_guard lock(mutex_);
    unwritten_.insert_or_assign(key, std::move(value));
    scheduleWrite();
  }

  // Writes the unwritten changes: the scheduled write, or the last one when the store goes, after
  // which the store writes and reports nothing more.
  void write(bool last) {
    std::vector<std::string> lines;
    {
      std::lock_guard file(fileMutex_);
      {
        std::lock_guard lock(mutex_);
        if (closed_) return;
        writeScheduled_ = false;
        closed_ = last;
      }
      writeUnwritten(lines);
    }
    report(lines);
    if (!last) return;
    std::lock_guard reporting(reportMutex_);
    silenced_ = true;
  }

  // A reader does not wait for a write to reach the disk: while one is busy with the file, memory
  // is as new as it gets (the write reads the file first).
  void refreshUnlessBusy() {
    std::vector<std::string> lines;
    {
      std::unique_lock file(fileMutex_, std::try_to_lock);
      if (!file.owns_lock()) return;
      refresh(lines);
    }
    report(lines);
  }

  void report(const std::vector<std::string>& lines) {
    std::lock_guard reporting(reportMutex_);
    if (silenced_) return;
    for (const std::string& line : lines) reporter_(line);
  }

 private:
  // What the store may do with the file.
  enum class FileState {
    writable,
    // A read failed: the file is left alone and read again at every look.
    unreadable,
    // A corrupt file that could not be moved aside: left alone until it changes.
    corruptInPlace,
  };

  // Needs mutex_.
  void scheduleWrite() {
    if (writeScheduled_) return;
    writeScheduled_ = true;
    queue_->postAfter(kWriteDelay, [store = weak_from_this()] {
      if (const auto alive = store.lock()) alive->write(false);
    });
  }

  // Reads the file again when it is not the one last read or written. Needs fileMutex_.
  void refresh(std::vector<std::string>& lines) {
    struct stat info {};
    std::optional<FileStamp> stamp;
    if (::stat(file_.c_str(), &info) == 0) {
      stamp = FileStamp::of(info);
    } else if (errno != ENOENT && errno != ENOTDIR) {
      return noteUnreadable(describeError(errno), lines);
    }
    {
      std::lock_guard lock(mutex_);
      if (state_ != FileState::unreadable && stamp == seen_) return;
    }
    if (!stamp) return install({}, std::nullopt, FileState::writable);
    const FileContents contents = readFile(file_);
    if (contents.missing) return install({}, std::nullopt, FileState::writable);
    if (contents.readError) return noteUnreadable(*contents.readError, lines);
    try {
      install(parseStore(contents.text), contents.stamp, FileState::writable);
    } catch (const UnsupportedValue& error) {
      lines.push_back(setAside("is corrupt (" + std::string(error.what()) + ")", contents.stamp));
    }
  }

  void install(Values values, std::optional<FileStamp> stamp, FileState state) {
    std::lock_guard lock(mutex_);
    disk_ = std::move(values);
    seen_ = stamp;
    // Changes kept in memory while the file could not be written go out now that it can.
    if (state == FileState::writable && state_ != FileState::writable && !unwritten_.empty()) scheduleWrite();
    state_ = state;
  }

  // Memory keeps what it had: the file's values are unknown, not gone.
  void noteUnreadable(const std::string& error, std::vector<std::string>& lines) {
    std::lock_guard lock(mutex_);
    if (state_ == FileState::unreadable) return;
    state_ = FileState::unreadable;
    lines.push_back("user defaults file " + file_.string() + " cannot be read (" + error +
                    "); it is left as it is and changes are kept in memory until it can be read");
  }

  // Moves the bad file out of the way; answers the line that tells so. Needs fileMutex_.
  std::string setAside(const std::string& problem, const FileStamp& stamp) {
    const std::string head = "user defaults file " + file_.string() + " " + problem + "; ";
    const std::string time = utcStamp();
    for (int attempt = 1;; ++attempt) {
      std::filesystem::path aside = file_;
      aside += ".corrupt-" + time + (attempt > 1 ? "-" + std::to_string(attempt) : "");
      const int error = renameNoReplace(file_, aside);
      if (error == 0) {
        install({}, std::nullopt, FileState::writable);
        return head + "kept as " + aside.string() + ", using defaults";
      }
      if (error != EEXIST) {
        install({}, stamp, FileState::corruptInPlace);
        return head + "it cannot be moved aside (" + describeError(error) +
               "), so it is left as it is and changes are kept in memory only; using defaults";
      }
    }
  }

  // Merges the unwritten changes into the file as it is now and writes the result. Needs fileMutex_.
  void writeUnwritten(std::vector<std::string>& lines) {
    refresh(lines);
    Values target;
    Changes writing;
    {
      std::lock_guard lock(mutex_);
      if (unwritten_.empty() || state_ != FileState::writable) return;
      target = merged(disk_, unwritten_);
      if (target == disk_) {
        unwritten_.clear();
        return;
      }
      writing = unwritten_;
    }
    FileStamp stamp;
    const auto error = writeFileAtomically(file_, serialised(target), kFileMode, &stamp);
    std::lock_guard lock(mutex_);
    if (error) {
      lines.push_back("user defaults file " + file_.string() + " could not be written (" + *error + "); " +
                      changesOf(writing) + " kept in memory only");
      return;
    }
    disk_ = std::move(target);
    seen_ = stamp;
    // A key changed again while the file was written stays unwritten.
    std::erase_if(unwritten_, [&writing](const auto& entry) {
      const auto written = writing.find(entry.first);
      return written != writing.end() && written->second == entry.second;
    });
  }

  const std::filesystem::path file_;
  const Reporter reporter_;
  const std::shared_ptr<runtime::SerialQueue> queue_;
  // One look at or write of the file at a time; held across the file's I/O, taken before mutex_.
  std::mutex fileMutex_;
  // Guards the fields below; never held across the file's I/O.
  std::mutex mutex_;
  // The file's values as last read or written.
  Values disk_;
  Changes unwritten_;
  // The file last read or written; none when there was none.
  std::optional<FileStamp> seen_;
  FileState state_ = FileState::writable;
  bool writeScheduled_ = false;
  bool closed_ = false;
  // Held while the reporter is called, so that no line comes after the store is gone.
  std::mutex reportMutex_;
  bool silenced_ = false;
};

std::optional<std::filesystem::path> FileUserDefaults::defaultPath(const EnvironmentLookup& environment) {
  const auto configHome = xdgConfigHome(environment);
  if (!configHome) return std::nullopt;
  return *configHome / "lumora2" / "defaults.json";
}

FileUserDefaults::FileUserDefaults(std::filesystem::path file, Reporter reporter)
    : store_(std::make_shared<Store>(std::move(file), std::move(reporter))) {
  store_->refreshUnlessBusy();  // nothing else has the file yet
}

FileUserDefaults::~FileUserDefaults() { store_->write(true); }

Value FileUserDefaults::object(const std::string& key) { return store_->object(key); }

void FileUserDefaults::set(const std::string& key, const Value& value) {
  if (value.isAbsent()) {
    remove(key);
    return;
  }
  const auto refuse = [&](const std::string& what) {
    store_->report({"user defaults cannot store " + what + " under \"" + key +
                    "\"; only Booleans, finite numbers, strings, arrays and dictionaries of them can be stored"});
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
  store_->change(key, value);
}

void FileUserDefaults::remove(const std::string& key) { store_->change(key, std::nullopt); }

std::vector<std::string> FileUserDefaults::keys() { return store_->keys(); }

}  // namespace lumora::platform::desktop
