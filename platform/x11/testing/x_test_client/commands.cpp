/*
 * Parses and runs the test client's text commands. runCommand splits the first word off a line,
 * looks it up in a fixed table, and hands the rest of the line to that row's handler through an
 * Arguments reader that consumes words left to right. Each handler reads and validates all of its
 * arguments before calling the Client, so a malformed line throws UsageError without reaching the
 * server. runCommand turns UsageError into an answer that repeats the command's synopsis, and
 * turns XError into an answer carrying the X error text; commandHelp prints the same table.
 */
#include "platform/x11/testing/x_test_client/commands.h"

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <functional>
#include <limits>
#include <stdexcept>
#include <utility>
#include <vector>

namespace lumora::x_test_client {
namespace {

// Thrown for a malformed or missing argument; runCommand answers it with the command's usage,
// unlike XError, which comes from the server.
class UsageError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Formats an id as lowercase hex with a 0x prefix, e.g. 31457284 becomes "0x1e00004"; the longest
// result is 10 characters plus the terminator, so 16 bytes suffice.
std::string hex(std::uint32_t value) {
  char text[16];
  std::snprintf(text, sizeof text, "0x%x", value);
  return text;
}

// The arguments after a command's name, read left to right.
class Arguments {
 public:
  // Keeps a view into the caller's line, so the line must outlive the reader and every word it
  // hands out.
  explicit Arguments(std::string_view text) : text_(text) {}

  // Only spaces separate words, so a tab belongs to a word. An exhausted line throws UsageError,
  // which is also how runCommand detects a blank command line.
  std::string_view word() {
    skipSpaces();
    if (text_.empty()) throw UsageError("an argument is missing");
    const std::string_view word = text_.substr(0, text_.find(' '));
    text_.remove_prefix(word.size());
    return word;
  }

  // Decimal only, with an optional minus sign and no plus sign or spaces. from_chars must consume
  // the whole word, so "12x" and a value beyond long long are both "not a number". A parsed value
  // outside the bounds gets the range message instead, e.g. "0 is not within 1 to 65535" for a
  // size.
  long long integer(long long minimum, long long maximum) {
    const std::string_view text = word();
    long long value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size()) {
      throw UsageError("'" + std::string(text) + "' is not a number");
    }
    if (value < minimum || value > maximum) {
      throw UsageError(std::string(text) + " is not within " + std::to_string(minimum) + " to " +
                       std::to_string(maximum));
    }
    return value;
  }

  // The nonzero range of the protocol's 16-bit width and height.
  int size() { return static_cast<int>(integer(1, 65535)); }

  // Any 32-bit unsigned value, read through the signed 64-bit parser so that the full range fits.
  std::uint32_t cardinal() { return static_cast<std::uint32_t>(integer(0, std::numeric_limits<std::uint32_t>::max())); }

  // Without the 0x prefix the digits are empty and hexNumber refuses the word, as it does for "0x"
  // alone. At most 8 digits are taken, so "0x000000001" fails even though its value is small.
  xcb_window_t window() {
    const std::string_view text = word();
    const std::string_view digits = text.starts_with("0x") ? text.substr(2) : std::string_view();
    return static_cast<xcb_window_t>(hexNumber(digits, 8, text, "a 0x-prefixed window id"));
  }

  // The length is checked here so that "fff" is refused rather than read as 0x000fff.
  std::uint32_t color() {
    const std::string_view text = word();
    if (text.size() != 6) throw UsageError("'" + std::string(text) + "' is not a colour rrggbb");
    return static_cast<std::uint32_t>(hexNumber(text, 6, text, "a colour rrggbb"));
  }

  // Hex digits, two per byte; nothing left means no bytes.
  std::string bytes() {
    // Unlike the other readers, missing input is allowed and gives no bytes. Otherwise the next
    // word is split into digit pairs, e.g. "0aff" gives 0x0a and 0xff, and an odd length is
    // refused.
    skipSpaces();
    if (text_.empty()) return {};
    const std::string_view text = word();
    if (text.size() % 2 != 0) throw UsageError("'" + std::string(text) + "' is not whole bytes of hex");
    std::string bytes;
    for (std::size_t i = 0; i < text.size(); i += 2) {
      bytes.push_back(static_cast<char>(hexNumber(text.substr(i, 2), 2, text, "hex bytes")));
    }
    return bytes;
  }

  // The rest of the line after one separating space, kept as it is (a title).
  std::string_view rest() {
    // Only one space is dropped, so any further spaces stay in the title: after "title 0x1  hi"
    // the rest is " hi". The reader is left empty, so a later end() passes.
    if (text_.starts_with(' ')) text_.remove_prefix(1);
    return std::exchange(text_, {});
  }

  // Catches a stray extra word after the last argument; trailing spaces alone pass.
  void end() {
    skipSpaces();
    if (!text_.empty()) throw UsageError("'" + std::string(text_) + "' is one argument too many");
  }

 private:
  // find_first_not_of gives npos when only spaces remain, and clamping it to the size empties the
  // view.
  void skipSpaces() { text_.remove_prefix(std::min(text_.find_first_not_of(' '), text_.size())); }

  // `digits` read as hex, at most `most` of them; `argument` and `what` name a mistake.
  static unsigned long long hexNumber(std::string_view digits, std::size_t most, std::string_view argument,
                                      std::string_view what) {
    // The limit counts digits, not value, and keeps the result within the caller's width: 8 digits
    // fit a 32-bit id and 2 fit a byte. Empty digits, a partial parse and an overflow all get the
    // same message, which names the whole argument.
    unsigned long long value = 0;
    const char* last = digits.data() + digits.size();
    const auto [end, error] = std::from_chars(digits.data(), last, value, 16);
    if (digits.empty() || digits.size() > most || end != last || error != std::errc()) {
      throw UsageError("'" + std::string(argument) + "' is not " + std::string(what));
    }
    return value;
  }

  std::string_view text_;
};

// Only names from Client::windowTypes are accepted; the refusal lists all of them,
// comma-separated, in that table's order.
std::string windowType(Arguments& arguments) {
  const std::string_view type = arguments.word();
  const auto& types = Client::windowTypes();
  if (std::find(types.begin(), types.end(), type) == types.end()) {
    std::string known;
    for (std::string_view name : types) known += (known.empty() ? "" : ", ") + std::string(name);
    throw UsageError("'" + std::string(type) + "' is not a window type (" + known + ")");
  }
  return std::string(type);
}

// Reads values in pairs, keyed on the first bit of each pair, since its callers pass X with Y or
// WIDTH with HEIGHT. Positions come before sizes, the order the X protocol expects for values in
// ascending mask-bit order. Out-of-range positions are refused here, whereas geometry clamps them.
std::string configure(Client& client, Arguments& arguments, std::uint16_t mask) {
  const xcb_window_t window = arguments.window();
  std::vector<std::int32_t> values;
  if (mask & XCB_CONFIG_WINDOW_X) {
    values.push_back(static_cast<std::int32_t>(arguments.integer(-32768, 32767)));
    values.push_back(static_cast<std::int32_t>(arguments.integer(-32768, 32767)));
  }
  if (mask & XCB_CONFIG_WINDOW_WIDTH) {
    values.push_back(arguments.size());
    values.push_back(arguments.size());
  }
  arguments.end();
  client.configure(window, mask, std::move(values));
  return {};
}

// Any values at all, clamped only to what the protocol can carry.
std::string geometry(Client& client, Arguments& arguments) {
  // Values are parsed with the widest bounds and then clamped, so only a non-number is refused: a
  // width of 0 becomes 1 and an x of 100000 becomes 32767. Separate statements make the four reads
  // run left to right.
  const xcb_window_t window = arguments.window();
  using Limits = std::numeric_limits<long long>;
  const auto any = [&] { return arguments.integer(Limits::min(), Limits::max()); };
  const auto position = [&] { return static_cast<std::int32_t>(std::clamp(any(), -32768LL, 32767LL)); };
  const auto length = [&] { return static_cast<std::int32_t>(std::clamp(any(), 1LL, 65535LL)); };
  const std::int32_t x = position();
  const std::int32_t y = position();
  const std::int32_t width = length();
  const std::int32_t height = length();
  arguments.end();
  client.configure(window,
                   XCB_CONFIG_WINDOW_X | XCB_CONFIG_WINDOW_Y | XCB_CONFIG_WINDOW_WIDTH | XCB_CONFIG_WINDOW_HEIGHT,
                   {x, y, width, height});
  return {};
}

// A command on one window with no further arguments.
template <void (Client::*action)(xcb_window_t)>
std::string onWindow(Client& client, Arguments& arguments) {
  // The member function is a template argument, so each instantiation is a plain function that
  // fits Command::run without capturing anything.
  const xcb_window_t window = arguments.window();
  arguments.end();
  (client.*action)(window);
  return {};
}

// One row of the command table. name is matched exactly against the first word, arguments is the
// synopsis repeated in usage errors and help, and an empty help leaves the help line out.
struct Command {
  std::string_view name;
  std::string_view arguments;
  std::string_view help;
  std::function<std::string(Client&, Arguments&)> run;  // the answer after "ok"
};

// Built once, on first use. The rows' order is the order --help prints, and lookup takes the first
// row whose name matches.
const std::vector<Command>& commands() {
  static const std::vector<Command> table{
      {"new", "<width> <height> <rrggbb> <type> <title...>",
       "map a new top-level window; answers its id (types: normal dialog utility splash toolbar menu dock desktop)",
       [](Client& client, Arguments& arguments) {
         // Each read consumes the line and the evaluation order of a call's arguments is not
         // fixed, so the reads are separate statements; the title is the only read left inside the
         // call.
         const int width = arguments.size();
         const int height = arguments.size();
         const std::uint32_t color = arguments.color();
         const std::string type = windowType(arguments);
         return hex(client.newWindow(width, height, color, type, arguments.rest()));
       }},
      {"class", "<instance> <class>", "WM_CLASS of the windows made after this",
       [](Client& client, Arguments& arguments) {
         const std::string instance(arguments.word());
         const std::string className(arguments.word());
         arguments.end();
         client.setClass(instance, className);
         return std::string();
       }},
      {"title", "<id> <title...>", "_NET_WM_NAME and WM_NAME",
       [](Client& client, Arguments& arguments) {
         // No end() follows: rest() takes everything after the id, and an empty title is allowed.
         const xcb_window_t window = arguments.window();
         client.setTitle(window, arguments.rest());
         return std::string();
       }},
      {"title-latin1", "<id> <hex bytes>", "WM_NAME alone, as a STRING",
       [](Client& client, Arguments& arguments) {
         const xcb_window_t window = arguments.window();
         const std::string bytes = arguments.bytes();
         arguments.end();
         client.setLatin1Title(window, bytes);
         return std::string();
       }},
      {"title-bytes", "<id> <hex bytes>", "_NET_WM_NAME as these bytes, valid UTF-8 or not",
       [](Client& client, Arguments& arguments) {
         const xcb_window_t window = arguments.window();
         const std::string bytes = arguments.bytes();
         arguments.end();
         client.setNetTitleBytes(window, bytes);
         return std::string();
       }},
      {"title-size", "<id> <bytes>", "a _NET_WM_NAME of that many bytes (letters a to z, repeated)",
       [](Client& client, Arguments& arguments) {
         const xcb_window_t window = arguments.window();
         // Capped at 256 MiB (256 << 20 bytes). The letters cycle by index, so a size of 28 gives
         // a through z followed by "ab".
         const auto size = static_cast<std::size_t>(arguments.integer(0, 256LL << 20));
         arguments.end();
         std::string title(size, 'a');
         for (std::size_t i = 0; i < size; ++i) title[i] = static_cast<char>('a' + i % 26);
         client.setNetTitleBytes(window, title);
         return std::string();
       }},
      {"rename-storm", "<id> <count> <per-second>", "renames the window \"storm 1\" … \"storm <count>\" at that rate",
       [](Client& client, Arguments& arguments) {
         const xcb_window_t window = arguments.window();
         // The rate is a whole number from 1 to 1,000,000 per second, passed on as a double; the
         // renames themselves happen later, in Client::service.
         const auto count = static_cast<int>(arguments.integer(1, 10'000'000));
         const auto perSecond = static_cast<double>(arguments.integer(1, 1'000'000));
         arguments.end();
         client.startRenameStorm(window, count, perSecond);
         return std::string();
       }},
      {"move", "<id> <x> <y>", "",
       [](Client& client, Arguments& arguments) {
         return configure(client, arguments, XCB_CONFIG_WINDOW_X | XCB_CONFIG_WINDOW_Y);
       }},
      {"resize", "<id> <width> <height>", "",
       [](Client& client, Arguments& arguments) {
         return configure(client, arguments, XCB_CONFIG_WINDOW_WIDTH | XCB_CONFIG_WINDOW_HEIGHT);
       }},
      {"geometry", "<id> <x> <y> <width> <height>", "any values, clamped only to what the protocol carries", geometry},
      {"color", "<id> <rrggbb>", "repaints the window and its icon",
       [](Client& client, Arguments& arguments) {
         const xcb_window_t window = arguments.window();
         const std::uint32_t color = arguments.color();
         arguments.end();
         client.setColor(window, color);
         return std::string();
       }},
      {"stripes", "<id> <rrggbb> <rrggbb>", "vertical stripes one pixel wide, alternating the two colours",
       [](Client& client, Arguments& arguments) {
         const xcb_window_t window = arguments.window();
         const std::uint32_t first = arguments.color();
         const std::uint32_t second = arguments.color();
         arguments.end();
         client.setStripes(window, first, second);
         return std::string();
       }},
      {"iconify", "<id>", "asks the window manager to iconify the window (WM_CHANGE_STATE)",
       onWindow<&Client::iconify>},
      {"map", "<id>", "", onWindow<&Client::map>},
      {"unmap", "<id>", "withdraws the window (unmap and a synthetic UnmapNotify)", onWindow<&Client::withdraw>},
      {"destroy", "<id>", "", onWindow<&Client::destroy>},
      {"prop", "<id> <name> <type> <8|16|32> <hex bytes>", "sets any property; bytes in this machine's order",
       [](Client& client, Arguments& arguments) {
         const xcb_window_t window = arguments.window();
         const std::string name(arguments.word());
         const std::string type(arguments.word());
         // The range check only bounds the value; the exact test below refuses anything but 8, 16
         // or 32, such as 24.
         const auto format = static_cast<int>(arguments.integer(8, 32));
         if (format != 8 && format != 16 && format != 32) throw UsageError("the format is 8, 16 or 32");
         const std::string bytes = arguments.bytes();
         arguments.end();
         // Runs after end(), so an extra argument is reported before a length mismatch. With
         // format 32, six bytes are refused because 6 is not a multiple of 4.
         if (bytes.size() % static_cast<std::size_t>(format / 8) != 0) {
           throw UsageError("the bytes are not whole items of " + std::to_string(format) + " bits");
         }
         client.setProperty(window, name, type, format, bytes);
         return std::string();
       }},
      {"icon-declared", "<id> <width> <height>", "a _NET_WM_ICON whose header declares that size, with 4 pixels",
       [](Client& client, Arguments& arguments) {
         const xcb_window_t window = arguments.window();
         // Any 32-bit values are taken, since the declared size need not match the pixels that
         // follow it.
         const std::uint32_t width = arguments.cardinal();
         const std::uint32_t height = arguments.cardinal();
         arguments.end();
         client.setDeclaredIcon(window, width, height);
         return std::string();
       }},
      {"pid-prop", "<id> <pid>", "_NET_WM_PID naming any process",
       [](Client& client, Arguments& arguments) {
         const xcb_window_t window = arguments.window();
         const std::uint32_t pid = arguments.cardinal();
         arguments.end();
         client.setPid(window, pid);
         return std::string();
       }},
      {"many", "<n> <width> <height> <rrggbb> <title prefix...>",
       "n normal windows titled \"<prefix> 1\" …; answers the first and last id",
       [](Client& client, Arguments& arguments) {
         // Each window has the normal type and a title made of the prefix, a space and its 1-based
         // number: prefix "w" with n 3 gives "w 1", "w 2" and "w 3". With n 1 the answer repeats
         // one id.
         const auto count = static_cast<int>(arguments.integer(1, 100'000));
         const int width = arguments.size();
         const int height = arguments.size();
         const std::uint32_t color = arguments.color();
         const std::string prefix(arguments.rest());
         xcb_window_t first = 0;
         xcb_window_t last = 0;
         for (int i = 1; i <= count; ++i) {
           last = client.newWindow(width, height, color, "normal", prefix + " " + std::to_string(i));
           if (i == 1) first = last;
         }
         return hex(first) + " " + hex(last);
       }},
      {"sync", "", "answers after a round trip to the server",
       [](Client& client, Arguments& arguments) {
         arguments.end();
         client.sync();
         return std::string();
       }},
      {"quit", "", "answers, then exits (so does the end of input)",
       [](Client&, Arguments& arguments) {
         // Does nothing itself: runCommand sets the quit flag by name and only on success, so
         // "quit now" is a usage error that does not quit.
         arguments.end();
         return std::string();
       }},
  };
  return table;
}

}  // namespace

// A line of only spaces fails in word() and is answered before any lookup. name is a view into
// line, which stays valid for the whole call.
Answer runCommand(Client& client, std::string_view line) {
  Arguments arguments(line);
  std::string_view name;
  try {
    name = arguments.word();
  } catch (const UsageError&) {
    return {"error empty command"};
  }
  const auto& table = commands();
  const auto command = std::find_if(table.begin(), table.end(), [&](const Command& c) { return c.name == name; });
  if (command == table.end()) return {"error unknown command '" + std::string(name) + "' (--help lists them)"};
  try {
    const std::string result = command->run(client, arguments);
    // A non-empty result follows "ok " on the same line, e.g. "ok 0x1e00004" for new.
    return {result.empty() ? "ok" : "ok " + result, name == "quit"};
  } catch (const UsageError& error) {
    // The synopsis comes first and the reason after it, e.g. "error usage: move <id> <x> <y> (an
    // argument is missing)".
    std::string usage = "error usage: " + std::string(command->name);
    if (!command->arguments.empty()) usage += " " + std::string(command->arguments);
    return {usage + " (" + error.what() + ")"};
  } catch (const XError& error) {
    return {"error " + std::string(error.what())};
  }
}

// Each command gets a synopsis line indented two spaces, and its help, when it has any, on the
// next line indented six.
std::string commandHelp() {
  std::string help =
      "usage: lumora-x-test-client [--help]\n"
      "Reads commands from standard input, one per line, and answers each with one line, \"ok ...\" or\n"
      "\"error <reason>\". Window ids are 0x-prefixed hex; a title is the rest of the line (UTF-8).\n\n";
  for (const Command& command : commands()) {
    std::string synopsis = "  " + std::string(command.name);
    if (!command.arguments.empty()) synopsis += " " + std::string(command.arguments);
    help += synopsis;
    if (!command.help.empty()) help += "\n      " + std::string(command.help);
    help += "\n";
  }
  return help;
}

}  // namespace lumora::x_test_client
