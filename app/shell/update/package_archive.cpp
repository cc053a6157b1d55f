#include "app/shell/update/package_archive.h"

#include <zlib.h>

#include <QIODevice>

#include <algorithm>
#include <array>
#include <limits>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "app/shell/update/update_error.h"

namespace lumora::app::package_archive {
namespace {

constexpr std::size_t kBlock = 512;
// Symbolic links followed within one resolution before it counts as a loop (the system's own limit).
constexpr int kMaxLinkDepth = 40;
// Names in messages are cut to this many characters.
constexpr std::size_t kMaxShownName = 120;

[[noreturn]] void damaged(const std::string& why) {
  throw UpdateError("The update package could not be unpacked: " + why + ".");
}

[[noreturn]] void refused(const std::string& why) { throw UpdateError("The update package was refused: " + why + "."); }

// A name from the archive, quoted for a message: control characters become '?', long names are cut.
std::string quoted(std::string_view name) {
  std::string shown;
  for (const char c : name.substr(0, kMaxShownName)) {
    shown += static_cast<unsigned char>(c) < 0x20 || c == 0x7f ? '?' : c;
  }
  if (name.size() > kMaxShownName) shown += "…";
  return "\"" + shown + "\"";
}

// --- gzip ---

struct Inflater {
  Inflater() {
    if (inflateInit2(&stream, 16 + MAX_WBITS) != Z_OK) damaged("the decompressor could not start");
  }
  ~Inflater() { inflateEnd(&stream); }
  Inflater(const Inflater&) = delete;
  Inflater& operator=(const Inflater&) = delete;

  z_stream stream{};
};

// --- tar ---

using Path = std::vector<std::string>;

std::string joined(const Path& path) {
  std::string text;
  for (const std::string& component : path) text += (text.empty() ? "" : "/") + component;
  return text;
}

// The components of a relative path without "." and empty ones; none when it is absolute or has a
// ".." component.
std::optional<Path> insidePath(std::string_view name) {
  if (name.starts_with('/')) return std::nullopt;
  Path path;
  std::size_t start = 0;
  while (start <= name.size()) {
    const std::size_t end = std::min(name.find('/', start), name.size());
    const std::string_view component = name.substr(start, end - start);
    if (component == "..") return std::nullopt;
    if (!component.empty() && component != ".") path.emplace_back(component);
    start = end + 1;
  }
  return path;
}

std::string_view text(std::span<const std::uint8_t> bytes) {
  return {reinterpret_cast<const char*>(bytes.data()), bytes.size()};
}

// A header field up to its first NUL.
std::string_view field(std::span<const std::uint8_t> header, std::size_t offset, std::size_t length) {
  const std::string_view whole = text(header.subspan(offset, length));
  return whole.substr(0, whole.find('\0'));
}

// An octal number field: optional leading spaces, digits, then only NULs and spaces. Base-256
// numbers (which GNU tar writes only for sizes beyond 8 GiB) are not read.
std::optional<std::uint64_t> octal(std::span<const std::uint8_t> header, std::size_t offset, std::size_t length) {
  const std::string_view whole = text(header.subspan(offset, length));
  std::size_t at = whole.find_first_not_of(' ');
  if (at == std::string_view::npos) return std::nullopt;
  std::uint64_t value = 0;
  std::size_t digits = 0;
  for (; at < whole.size() && whole[at] >= '0' && whole[at] <= '7'; ++at, ++digits) {
    value = value * 8 + static_cast<std::uint64_t>(whole[at] - '0');
  }
  if (digits == 0 || whole.substr(at).find_first_not_of(std::string_view(" \0", 2)) != std::string_view::npos) {
    return std::nullopt;
  }
  return value;
}

bool isZero(std::span<const std::uint8_t> bytes) {
  return std::all_of(bytes.begin(), bytes.end(), [](std::uint8_t b) { return b == 0; });
}

std::uint64_t blocksFor(std::uint64_t size) { return (size + kBlock - 1) / kBlock; }

struct Entry {
  std::string name;
  Path path;
  // '0' regular file, '1' hard link, '2' symbolic link, '5' folder.
  char type = '0';
  std::string link;
};

// What the headers before an entry say about it: a GNU long name or link, pax records.
struct Preamble {
  std::optional<std::string> longName;
  std::optional<std::string> longLink;
  std::optional<std::string> paxPath;
  std::optional<std::string> paxLink;
  std::optional<std::uint64_t> paxSize;

  bool empty() const { return !longName && !longLink && !paxPath && !paxLink && !paxSize; }
};

// Pax keywords that change nothing about where or what an entry is.
constexpr std::array<std::string_view, 8> kHarmlessPaxKeys = {"mtime", "atime", "ctime", "uid",
                                                              "gid",   "uname", "gname", "comment"};

// Reads "<length> <key>=<value>\n" records into `preamble`.
void readPaxRecords(std::string_view records, Preamble& preamble) {
  while (!records.empty()) {
    const std::size_t space = records.find(' ');
    std::uint64_t length = 0;
    const bool digits = space != 0 && space != std::string_view::npos &&
                        std::all_of(records.begin(), records.begin() + static_cast<std::ptrdiff_t>(space),
                                    [](char c) { return c >= '0' && c <= '9'; });
    if (digits) {
      for (std::size_t i = 0; i < space && length <= records.size(); ++i) {
        length = length * 10 + static_cast<std::uint64_t>(records[i] - '0');
      }
    }
    if (!digits || length <= space + 1 || length > records.size() || records[length - 1] != '\n') {
      damaged("an extended header is damaged");
    }
    const std::string_view record = records.substr(space + 1, length - space - 2);
    records.remove_prefix(length);
    const std::size_t equals = record.find('=');
    if (equals == 0 || equals == std::string_view::npos) damaged("an extended header is damaged");
    const std::string_view key = record.substr(0, equals);
    const std::string_view value = record.substr(equals + 1);
    if (value.find('\0') != std::string_view::npos) refused("an extended header holds a NUL character");
    auto set = [&](auto& slot, auto content) {
      if (slot) refused("an extended header gives \"" + std::string(key) + "\" twice");
      slot = content;
    };
    if (key == "path") {
      set(preamble.paxPath, std::string(value));
    } else if (key == "linkpath") {
      set(preamble.paxLink, std::string(value));
    } else if (key == "size") {
      if (value.empty() || value.size() > 19 || value.find_first_not_of("0123456789") != std::string_view::npos) {
        damaged("an extended header is damaged");
      }
      set(preamble.paxSize, std::stoull(std::string(value)));
    } else if (std::find(kHarmlessPaxKeys.begin(), kHarmlessPaxKeys.end(), key) == kHarmlessPaxKeys.end()) {
      refused("it uses the extended header \"" + std::string(key) + "\", which the installer does not read");
    }
  }
}

// Walks the archive's headers, one entry at a time.
class TarReader {
 public:
  explicit TarReader(std::span<const std::uint8_t> tar) : tar_(tar) {}

  // None at the archive's end.
  std::optional<Entry> next() {
    Preamble preamble;
    while (true) {
      const std::span<const std::uint8_t> header = block();
      if (isZero(header)) {
        end(preamble);
        return std::nullopt;
      }
      checkHeader(header);
      const char type = static_cast<char>(header[156]);
      const std::optional<std::uint64_t> headerSize = octal(header, 124, 12);
      if (!headerSize) damaged("a header is damaged (its size is unreadable)");
      if (type == 'L' || type == 'K' || type == 'x') {
        const std::string_view data = text(take(*headerSize));
        if (type == 'x') {
          readPaxRecords(data, preamble);
        } else {
          auto& slot = type == 'L' ? preamble.longName : preamble.longLink;
          if (slot) refused("an entry has two long names");
          slot = std::string(data.substr(0, data.find('\0')));
        }
        continue;
      }
      return entry(header, type, preamble.paxSize.value_or(*headerSize), preamble);
    }
  }

 private:
  std::span<const std::uint8_t> block() {
    if (tar_.size() - position_ < kBlock) damaged("it is cut short");
    const auto header = tar_.subspan(position_, kBlock);
    position_ += kBlock;
    return header;
  }

  // The data after a header, which fills whole blocks.
  std::span<const std::uint8_t> take(std::uint64_t size) {
    const std::uint64_t available = tar_.size() - position_;
    if (size > available || blocksFor(size) * kBlock > available) damaged("it is cut short");
    const auto data = tar_.subspan(position_, static_cast<std::size_t>(size));
    position_ += static_cast<std::size_t>(blocksFor(size) * kBlock);
    return data;
  }

  // Two empty blocks end the archive; only empty blocks may follow.
  void end(const Preamble& preamble) {
    if (!isZero(block())) damaged("it holds a lone empty block");
    if (!preamble.empty()) damaged("it ends between a long name or extended header and its entry");
    if (!isZero(tar_.subspan(position_))) refused("it holds data after its end");
  }

  void checkHeader(std::span<const std::uint8_t> header) {
    std::uint64_t sum = 0;
    for (std::size_t i = 0; i < kBlock; ++i) sum += i >= 148 && i < 156 ? std::uint8_t{' '} : header[i];
    if (octal(header, 148, 8) != sum) damaged("a header is damaged (its checksum does not match)");
    // The magic and version fields: "ustar" NUL "00" in POSIX headers, "ustar " " " NUL in GNU ones (the
    // literals' own terminating NULs included).
    const std::string_view magic = text(header.subspan(257, 6));
    const std::string_view version = text(header.subspan(263, 2));
    posix_ = magic == std::string_view("ustar", 6) && version == "00";
    const bool gnu = magic == "ustar " && version == std::string_view(" ", 2);
    if (!posix_ && !gnu) damaged("it is not a tar archive in ustar or GNU form");
  }

  Entry entry(std::span<const std::uint8_t> header, char type, std::uint64_t size, const Preamble& preamble) {
    if (preamble.paxPath && preamble.longName) refused("an entry has two long names");
    if (preamble.paxLink && preamble.longLink) refused("an entry has two long link names");
    std::string name;
    if (preamble.paxPath || preamble.longName) {
      name = preamble.paxPath ? *preamble.paxPath : *preamble.longName;
    } else {
      // Only POSIX headers have a prefix field; GNU headers keep other things there.
      const std::string_view prefix = posix_ ? field(header, 345, 155) : std::string_view();
      name = (prefix.empty() ? "" : std::string(prefix) + "/") + std::string(field(header, 0, 100));
    }
    const std::string link =
        preamble.paxLink.value_or(preamble.longLink.value_or(std::string(field(header, 157, 100))));
    take(type == '0' || type == '\0' ? size : 0);
    Entry result{name, {}, type == '\0' ? '0' : type, link};
    switch (result.type) {
      case '0':
        // Old archives mark a folder as a file whose name ends in '/'; tar would make a folder.
        if (name.ends_with('/')) refused("the file " + quoted(name) + " has a folder's name");
        return result;
      case '1':
      case '2':
      case '5':
        if (size != 0) refused("the entry " + quoted(name) + " carries data where none belongs");
        return result;
      case '3':
      case '4':
        refused("the entry " + quoted(name) + " is a device file");
      case '6':
        refused("the entry " + quoted(name) + " is a fifo");
      default:
        refused("the entry " + quoted(name) + " is of a kind the installer does not unpack ('" +
                std::string(1, result.type) + "')");
    }
  }

  std::span<const std::uint8_t> tar_;
  std::size_t position_ = 0;
  bool posix_ = false;
};

using Links = std::map<std::string, std::string>;

// Where `target` leads from the folder `from`, following the archive's own symbolic links as the
// system would; none when it leaves the folder, is absolute or goes round in a loop.
std::optional<Path> resolve(Path from, std::string_view target, const Links& links, int depth) {
  if (depth > kMaxLinkDepth || target.empty() || target.starts_with('/')) return std::nullopt;
  std::size_t start = 0;
  while (start <= target.size()) {
    const std::size_t end = std::min(target.find('/', start), target.size());
    const std::string_view component = target.substr(start, end - start);
    start = end + 1;
    if (component.empty() || component == ".") continue;
    if (component == "..") {
      if (from.empty()) return std::nullopt;
      from.pop_back();
      continue;
    }
    from.emplace_back(component);
    const auto link = links.find(joined(from));
    if (link == links.end()) continue;
    from.pop_back();
    std::optional<Path> resolved = resolve(from, link->second, links, depth + 1);
    if (!resolved) return std::nullopt;
    from = std::move(*resolved);
  }
  return from;
}

}  // namespace

void decompress(std::span<const std::uint8_t> package, QIODevice& tar, std::uint64_t maxBytes) {
  Inflater inflater;
  z_stream& stream = inflater.stream;
  std::array<std::uint8_t, 64 * 1024> out{};
  std::uint64_t written = 0;
  std::size_t consumed = 0;
  while (true) {
    if (stream.avail_in == 0) {
      const std::size_t chunk = std::min<std::size_t>(package.size() - consumed, std::numeric_limits<uInt>::max());
      stream.next_in = const_cast<Bytef*>(package.data() + consumed);
      stream.avail_in = static_cast<uInt>(chunk);
      consumed += chunk;
    }
    stream.next_out = out.data();
    stream.avail_out = static_cast<uInt>(out.size());
    const int result = inflate(&stream, Z_NO_FLUSH);
    const std::size_t produced = out.size() - stream.avail_out;
    written += produced;
    if (written > maxBytes) damaged("it unpacks to more than " + std::to_string(maxBytes) + " bytes");
    if (produced > 0 && tar.write(reinterpret_cast<const char*>(out.data()), static_cast<qint64>(produced)) !=
                            static_cast<qint64>(produced)) {
      damaged(tar.errorString().toStdString());
    }
    const bool inputLeft = stream.avail_in > 0 || consumed < package.size();
    if (result == Z_STREAM_END) {
      if (!inputLeft) return;
      // Another member follows, as gzip writes for concatenated files; anything else is refused.
      inflateReset(&stream);
    } else if (result == Z_BUF_ERROR && !inputLeft) {
      damaged("it is cut short");
    } else if (result != Z_OK) {
      damaged(std::string("its compressed data is damaged (") + (stream.msg ? stream.msg : "unreadable") + ")");
    }
  }
}

void checkEntries(std::span<const std::uint8_t> tar) {
  TarReader reader(tar);
  std::vector<Entry> entries;
  std::set<std::string> names;
  std::set<std::string> files;
  Links links;
  while (std::optional<Entry> entry = reader.next()) {
    if (entry->name.starts_with('/')) refused("the entry " + quoted(entry->name) + " has an absolute path");
    std::optional<Path> path = insidePath(entry->name);
    if (!path) refused("the entry " + quoted(entry->name) + " leads out of the folder (\"..\")");
    entry->path = std::move(*path);
    const std::string name = joined(entry->path);
    if (name.empty() && entry->type != '5') refused("an entry has no name");
    if (!names.insert(name).second) refused("the entry " + quoted(entry->name) + " is listed twice");
    if (entry->type == '1') {
      const std::optional<Path> target = insidePath(entry->link);
      if (!target) {
        refused("the hard link " + quoted(entry->name) + " points outside the folder (to " + quoted(entry->link) + ")");
      }
      if (!files.contains(joined(*target))) {
        refused("the hard link " + quoted(entry->name) + " points to " + quoted(entry->link) +
                ", which is no file listed before it");
      }
    }
    if (entry->type == '0' || entry->type == '1') files.insert(name);
    if (entry->type == '2') links[name] = entry->link;
    entries.push_back(std::move(*entry));
  }
  // No entry lies below a symbolic link, so every folder on an entry's path is a real folder and
  // ".." in a link's target means the folder above.
  for (const Entry& entry : entries) {
    Path above;
    for (std::size_t i = 0; i + 1 < entry.path.size(); ++i) {
      above.push_back(entry.path[i]);
      if (links.contains(joined(above))) {
        refused("the entry " + quoted(entry.name) + " lies inside the symbolic link " + quoted(joined(above)));
      }
    }
    if (entry.type != '2') continue;
    const Path folder(entry.path.begin(), entry.path.end() - 1);
    if (!resolve(folder, entry.link, links, 0)) {
      refused("the symbolic link " + quoted(entry.name) + " points outside the folder (to " + quoted(entry.link) + ")");
    }
  }
}

}  // namespace lumora::app::package_archive
