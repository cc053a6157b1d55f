/*
 * Drives an X server through XCB to create and change top-level windows with the properties and
 * messages a window manager reads. The constructor connects, picks a 24-bit TrueColor visual and a
 * matching colormap, and every later request uses them. Public operations queue checked request
 * cookies through check(), then call checkAll(), which waits for every queued request and throws
 * the first error as XError. service() is meant for a poll loop: it drains events, destroys
 * windows the window manager asks to close, sends due rename-storm titles, and returns how long
 * until the next one is due. Atom lookups are cached per name.
 */
#include "platform/x11/testing/x_test_client/client.h"

#include <unistd.h>

#include <algorithm>
#include <array>
#include <bit>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <iterator>
#include <memory>

namespace lumora::x_test_client {
namespace {

// The ICCCM IconicState value, sent as the data of WM_CHANGE_STATE.
constexpr std::uint32_t kIconicState = 3;
// Width and height in pixels of the square icon that sendIcon builds.
constexpr std::uint32_t kIconSize = 32;

// Owns a reply that XCB allocated; XCB replies and errors are released with free().
template <class T>
using Reply = std::unique_ptr<T, decltype(&std::free)>;

template <class T>
Reply<T> reply(T* value) {
  return Reply<T>(value, &std::free);
}

// Core protocol error codes 0 to 17 index the table; any higher code, as extensions use, gets the
// generic name.
std::string_view errorName(std::uint8_t code) {
  static constexpr std::array<std::string_view, 18> names{
      "Success",   "BadRequest",  "BadValue",  "BadWindow", "BadPixmap", "BadAtom",     "BadCursor", "BadFont",
      "BadMatch",  "BadDrawable", "BadAccess", "BadAlloc",  "BadColor",  "BadGC",       "BadIDChoice", "BadName",
      "BadLength", "BadImplementation"};
  return code < names.size() ? names[code] : "X error";
}

// For example, code 3 with resource 0x400001 gives "BadWindow 0x400001".
XError xError(const xcb_generic_error_t& error) {
  char id[16];
  std::snprintf(id, sizeof id, "0x%x", error.resource_id);
  return XError(std::string(errorName(error.error_code)) + " " + id);
}

// The bytes of 32-bit items, as a property of format 32 carries them.
std::string_view itemBytes(const std::uint32_t* items, std::size_t count) {
  // The view points into items, which must outlive it.
  return {reinterpret_cast<const char*>(items), count * sizeof *items};
}

// The value of one 8-bit channel placed under a TrueColor visual's mask.
std::uint32_t channel(std::uint32_t value8, std::uint32_t mask) {
  // A zero mask would make countr_zero return 32, and shifting by that is undefined.
  if (mask == 0) return 0;
  const int shift = std::countr_zero(mask);
  const std::uint32_t maximum = mask >> shift;
  // Adding 127 rounds to nearest: a 5-bit mask 0xf800 has shift 11 and maximum 31, so 200 becomes
  // (6200 + 127) / 255 = 24, then 24 << 11.
  return ((value8 * maximum + 127) / 255) << shift;
}

// Returns the first TrueColor visual of exactly this depth, or nullptr when no depth entry holds
// one.
xcb_visualtype_t* trueColorVisual(xcb_screen_t* screen, std::uint8_t depth) {
  for (auto d = xcb_screen_allowed_depths_iterator(screen); d.rem; xcb_depth_next(&d)) {
    if (d.data->depth != depth) continue;
    for (auto v = xcb_depth_visuals_iterator(d.data); v.rem; xcb_visualtype_next(&v)) {
      if (v.data->_class == XCB_VISUAL_CLASS_TRUE_COLOR) return v.data;
    }
  }
  return nullptr;
}

}  // namespace

Client::Client() {
  int screenNumber = 0;
  // A null display name makes XCB read DISPLAY, and screenNumber receives the screen it names.
  connection_ = xcb_connect(nullptr, &screenNumber);
  if (xcb_connection_has_error(connection_)) {
    // xcb_connect returns a connection object even on failure, and that object still has to be
    // freed.
    xcb_disconnect(connection_);
    const char* display = std::getenv("DISPLAY");
    throw std::runtime_error(std::string("cannot connect to the X server at DISPLAY=") + (display ? display : ""));
  }
  auto screens = xcb_setup_roots_iterator(xcb_get_setup(connection_));
  // Stops at the last screen if the setup lists fewer screens than the number asked for.
  for (int i = 0; i < screenNumber && screens.rem; ++i) xcb_screen_next(&screens);
  screen_ = screens.data;
  visual_ = trueColorVisual(screen_, 24);
  if (visual_ == nullptr) throw std::runtime_error("the X server offers no 24-bit TrueColor visual");
  // A window whose visual differs from its parent's needs a colormap of that visual, or
  // CreateWindow fails with BadMatch.
  if (visual_->visual_id == screen_->root_visual) {
    colormap_ = screen_->default_colormap;
  } else {
    colormap_ = xcb_generate_id(connection_);
    xcb_create_colormap(connection_, XCB_COLORMAP_ALLOC_NONE, colormap_, screen_->root, visual_->visual_id);
  }
  // Zeroing the buffer and passing one byte less keeps a terminating NUL even when the name is
  // truncated.
  char host[256] = {};
  ::gethostname(host, sizeof host - 1);
  hostName_ = host;
}

Client::~Client() { xcb_disconnect(connection_); }

int Client::connectionFd() const { return xcb_get_file_descriptor(connection_); }

bool Client::connectionLost() const { return xcb_connection_has_error(connection_) != 0; }

// Lowercase type names that newWindow turns into atom names.
const std::vector<std::string_view>& Client::windowTypes() {
  static const std::vector<std::string_view> types{"normal", "dialog", "utility", "splash",
                                                   "toolbar", "menu",  "dock",    "desktop"};
  return types;
}

xcb_window_t Client::newWindow(int width, int height, std::uint32_t rgb, std::string_view type,
                               std::string_view title) {
  std::string typeAtom = "_NET_WM_WINDOW_TYPE_";
  // For example "dialog" becomes "_NET_WM_WINDOW_TYPE_DIALOG".
  std::transform(type.begin(), type.end(), std::back_inserter(typeAtom),
                 [](char c) { return static_cast<char>(std::toupper(static_cast<unsigned char>(c))); });

  const xcb_window_t window = xcb_generate_id(connection_);
  // Values follow the bit order of the mask: background, border, colormap. The explicit border
  // pixel avoids the parent's border, whose visual may not match.
  const std::uint32_t values[] = {pixel(rgb), 0, colormap_};
  // Width and height are cast to 16 bits, so values outside 0 to 65535 wrap.
  check(xcb_create_window_checked(connection_, 24, window, screen_->root, 0, 0, static_cast<std::uint16_t>(width),
                                  static_cast<std::uint16_t>(height), 0, XCB_WINDOW_CLASS_INPUT_OUTPUT,
                                  visual_->visual_id, XCB_CW_BACK_PIXEL | XCB_CW_BORDER_PIXEL | XCB_CW_COLORMAP,
                                  values));
  const xcb_atom_t windowType = atom(typeAtom);
  sendProperty(window, atom("_NET_WM_WINDOW_TYPE"), XCB_ATOM_ATOM, 32, itemBytes(&windowType, 1));
  sendTitle(window, title);
  // WM_CLASS holds two NUL-terminated strings, instance first, and adding the '\0' characters
  // keeps them inside the std::string.
  const std::string wmClass = instance_ + '\0' + className_ + '\0';
  sendProperty(window, XCB_ATOM_WM_CLASS, XCB_ATOM_STRING, 8, wmClass);
  const auto pid = static_cast<std::uint32_t>(::getpid());
  sendProperty(window, atom("_NET_WM_PID"), XCB_ATOM_CARDINAL, 32, itemBytes(&pid, 1));
  sendProperty(window, XCB_ATOM_WM_CLIENT_MACHINE, XCB_ATOM_STRING, 8, hostName_);
  const xcb_atom_t deleteWindow = atom("WM_DELETE_WINDOW");
  sendProperty(window, atom("WM_PROTOCOLS"), XCB_ATOM_ATOM, 32, itemBytes(&deleteWindow, 1));
  // Every property is set before the map, so the window manager sees them all when it first
  // manages the window.
  sendIcon(window, rgb);
  check(xcb_map_window_checked(connection_, window));
  checkAll();
  return window;
}

// Only windows created afterwards receive the new WM_CLASS.
void Client::setClass(std::string instance, std::string className) {
  instance_ = std::move(instance);
  className_ = std::move(className);
}

void Client::setTitle(xcb_window_t window, std::string_view utf8) {
  sendTitle(window, utf8);
  checkAll();
}

void Client::setLatin1Title(xcb_window_t window, std::string_view latin1) {
  sendProperty(window, XCB_ATOM_WM_NAME, XCB_ATOM_STRING, 8, latin1);
  checkAll();
}

// The bytes go out unvalidated, so malformed UTF-8 can be sent on purpose.
void Client::setNetTitleBytes(xcb_window_t window, std::string_view bytes) {
  sendProperty(window, atom("_NET_WM_NAME"), atom("UTF8_STRING"), 8, bytes);
  checkAll();
}

void Client::startRenameStorm(xcb_window_t window, int count, double perSecond) {
  // Storm renames are never checked, so the window is checked here, where an error can still reach
  // the caller.
  requireWindow(window);
  // The interval is 1 / perSecond seconds, and rename zero is due at once, so 5 renames at 10 per
  // second fall due at 0, 100, 200, 300 and 400 ms.
  storms_.push_back({window, count, 0, std::chrono::steady_clock::now(), std::chrono::duration<double>(1 / perSecond)});
}

void Client::configure(xcb_window_t window, std::uint16_t mask, std::vector<std::int32_t> values) {
  // XCB expects one 32-bit word per set mask bit, in bit order, so the signed values are widened
  // in place.
  std::vector<std::uint32_t> wire(values.begin(), values.end());
  check(xcb_configure_window_checked(connection_, window, mask, wire.data()));
  checkAll();
}

void Client::setColor(xcb_window_t window, std::uint32_t rgb) {
  const std::uint32_t background = pixel(rgb);
  check(xcb_change_window_attributes_checked(connection_, window, XCB_CW_BACK_PIXEL, &background));
  // The server paints exposed areas with the background, so clearing the window repaints it, and
  // later exposures need no drawing of ours.
  check(xcb_clear_area_checked(connection_, 0, window, 0, 0, 0, 0));
  sendIcon(window, rgb);
  checkAll();
}

void Client::setStripes(xcb_window_t window, std::uint32_t firstRgb, std::uint32_t secondRgb) {
  // A background pixmap of two pixels that the server tiles: exposures need no drawing of ours.
  const xcb_pixmap_t tile = xcb_generate_id(connection_);
  // A depth-24 pixmap 2 pixels wide and 1 high, created on the window's screen.
  check(xcb_create_pixmap_checked(connection_, 24, tile, window, 2, 1));
  const xcb_gcontext_t gc = xcb_generate_id(connection_);
  check(xcb_create_gc_checked(connection_, gc, tile, 0, nullptr));
  const std::uint32_t pixels[] = {pixel(firstRgb), pixel(secondRgb)};
  // The two pixels go out as two 32-bit words, 8 bytes in all.
  check(xcb_put_image_checked(connection_, XCB_IMAGE_FORMAT_Z_PIXMAP, tile, gc, 2, 1, 0, 0, 0, 24, sizeof pixels,
                              reinterpret_cast<const std::uint8_t*>(pixels)));
  check(xcb_change_window_attributes_checked(connection_, window, XCB_CW_BACK_PIXMAP, &tile));
  check(xcb_clear_area_checked(connection_, 0, window, 0, 0, 0, 0));
  // The window keeps its background after the pixmap and GC are freed, so neither is held.
  xcb_free_gc(connection_, gc);
  xcb_free_pixmap(connection_, tile);
  checkAll();
}

void Client::iconify(xcb_window_t window) {
  requireWindow(window);
  // A WM_CHANGE_STATE client message sent to the root asks the window manager to iconify the
  // window.
  sendToRoot(window, atom("WM_CHANGE_STATE"), kIconicState);
  checkAll();
}

void Client::map(xcb_window_t window) {
  check(xcb_map_window_checked(connection_, window));
  checkAll();
}

void Client::withdraw(xcb_window_t window) {
  check(xcb_unmap_window_checked(connection_, window));
  // ICCCM 4.1.4: the synthetic UnmapNotify tells the window manager even when the window was
  // already unmapped (iconified).
  xcb_unmap_notify_event_t event{};
  event.response_type = XCB_UNMAP_NOTIFY;
  // The event field names the root, the window that the redirect and notify masks select on.
  event.event = screen_->root;
  event.window = window;
  // Propagation is off and the mask selects substructure redirect and notify, so the window
  // manager listening on the root receives it.
  check(xcb_send_event_checked(connection_, 0, screen_->root,
                               XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                               reinterpret_cast<const char*>(&event)));
  checkAll();
}

void Client::destroy(xcb_window_t window) {
  check(xcb_destroy_window_checked(connection_, window));
  checkAll();
}

void Client::setProperty(xcb_window_t window, std::string_view name, std::string_view type, int format,
                         std::string_view bytes) {
  sendProperty(window, atom(name), atom(type), format, bytes);
  checkAll();
}

void Client::setDeclaredIcon(xcb_window_t window, std::uint32_t width, std::uint32_t height) {
  // The header promises width × height pixels; only four follow.
  const std::uint32_t icon[] = {width, height, 0xffff0000, 0xff00ff00, 0xff0000ff, 0xffffffff};
  sendProperty(window, atom("_NET_WM_ICON"), XCB_ATOM_CARDINAL, 32, itemBytes(icon, std::size(icon)));
  checkAll();
}

void Client::setPid(xcb_window_t window, std::uint32_t pid) {
  sendProperty(window, atom("_NET_WM_PID"), XCB_ATOM_CARDINAL, 32, itemBytes(&pid, 1));
  checkAll();
}

// The GetInputFocus reply arrives only after the server has handled every earlier request, so this
// is a round trip whose answer is dropped.
void Client::sync() { reply(xcb_get_input_focus_reply(connection_, xcb_get_input_focus(connection_), nullptr)); }

std::optional<std::chrono::milliseconds> Client::service() {
  const xcb_atom_t protocols = atom("WM_PROTOCOLS");
  const xcb_atom_t deleteWindow = atom("WM_DELETE_WINDOW");
  // Polling never blocks, and each event is freed when its Reply goes out of scope.
  while (auto event = reply(xcb_poll_for_event(connection_))) {
    // An error here answers the destruction of a window that was already gone: nothing to do.
    if ((event->response_type & 0x7f) != XCB_CLIENT_MESSAGE) continue;
    const auto* message = reinterpret_cast<const xcb_client_message_event_t*>(event.get());
    if (message->type == protocols && message->data.data32[0] == deleteWindow) {
      // This destroy is unchecked, so its error arrives later as an event, which this loop skips.
      xcb_destroy_window(connection_, message->window);
    }
  }

  const auto now = std::chrono::steady_clock::now();
  std::optional<std::chrono::milliseconds> next;
  for (RenameStorm& storm : storms_) {
    // Catches up on every rename already due: with a 100 ms interval and service called 250 ms
    // after the start, done goes from 0 to 3.
    while (storm.done < storm.count &&
           storm.start + std::chrono::duration_cast<std::chrono::steady_clock::duration>(storm.interval * storm.done) <=
               now) {
      ++storm.done;
      sendTitle(storm.window, "storm " + std::to_string(storm.done));
    }
    if (storm.done == storm.count) continue;
    const auto due = storm.start + std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                                       storm.interval * storm.done);
    // Rounding up keeps the caller from waking before the rename is due, and next keeps the
    // soonest wait over all storms. It stays empty when no storm is left.
    const auto wait = std::chrono::ceil<std::chrono::milliseconds>(due - now);
    next = next ? std::min(*next, wait) : wait;
  }
  // Finished storms, including any with a count of zero, are removed here.
  std::erase_if(storms_, [](const RenameStorm& storm) { return storm.done == storm.count; });
  // Nobody waits for a storm's renames: an error for a window that went away meanwhile is dropped.
  for (xcb_void_cookie_t cookie : pending_) xcb_discard_reply(connection_, cookie.sequence);
  pending_.clear();
  // Nothing in service waits for a reply, so the queued requests must be flushed explicitly.
  xcb_flush(connection_);
  return next;
}

xcb_atom_t Client::atom(std::string_view name) {
  if (auto known = atoms_.find(name); known != atoms_.end()) return known->second;
  // only_if_exists is 0, so the server creates the atom when it does not exist yet.
  auto answer = reply(xcb_intern_atom_reply(
      connection_, xcb_intern_atom(connection_, 0, static_cast<std::uint16_t>(name.size()), name.data()), nullptr));
  if (!answer) throw XError("cannot intern the atom " + std::string(name));
  atoms_.emplace(name, answer->atom);
  return answer->atom;
}

std::uint32_t Client::pixel(std::uint32_t rgb) const {
  return channel((rgb >> 16) & 0xff, visual_->red_mask) | channel((rgb >> 8) & 0xff, visual_->green_mask) |
         channel(rgb & 0xff, visual_->blue_mask);
}

void Client::sendProperty(xcb_window_t window, xcb_atom_t property, xcb_atom_t type, int format,
                          std::string_view bytes) {
  // Bytes per item: 1, 2 or 4 for formats 8, 16 and 32.
  const std::size_t unit = static_cast<std::size_t>(format / 8);
  // The request's header and a margin take 64 of the longest request's bytes.
  const std::size_t chunk = (std::size_t{xcb_get_maximum_request_length(connection_)} * 4 - 64) / 4 * 4;
  std::uint8_t mode = XCB_PROP_MODE_REPLACE;
  std::size_t offset = 0;
  // A do-while sends one Replace even for empty bytes, which leaves the property set with zero
  // length.
  do {
    const std::size_t length = std::min(chunk, bytes.size() - offset);
    check(xcb_change_property_checked(connection_, mode, window, property, type, static_cast<std::uint8_t>(format),
                                      static_cast<std::uint32_t>(length / unit), bytes.data() + offset));
    // Later chunks append to what the first chunk replaced.
    mode = XCB_PROP_MODE_APPEND;
    offset += length;
  } while (offset < bytes.size());
}

void Client::sendTitle(xcb_window_t window, std::string_view utf8) {
  const xcb_atom_t utf8String = atom("UTF8_STRING");
  sendProperty(window, atom("_NET_WM_NAME"), utf8String, 8, utf8);
  // WM_NAME gets the same bytes, typed UTF8_STRING as well.
  sendProperty(window, XCB_ATOM_WM_NAME, utf8String, 8, utf8);
}

void Client::sendIcon(xcb_window_t window, std::uint32_t rgb) {
  // Two header items for width and height, then 32 × 32 pixels, each with rgb ORed under full
  // alpha.
  std::vector<std::uint32_t> icon(2 + kIconSize * kIconSize, 0xff000000 | rgb);
  icon[0] = icon[1] = kIconSize;
  sendProperty(window, atom("_NET_WM_ICON"), XCB_ATOM_CARDINAL, 32, itemBytes(icon.data(), icon.size()));
}

void Client::sendToRoot(xcb_window_t window, xcb_atom_t type, std::uint32_t data0) {
  xcb_client_message_event_t message{};
  message.response_type = XCB_CLIENT_MESSAGE;
  message.format = 32;
  message.window = window;
  message.type = type;
  message.data.data32[0] = data0;
  // The cookie is queued, so the caller's checkAll reports a failed send.
  check(xcb_send_event_checked(connection_, 0, screen_->root,
                               XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                               reinterpret_cast<const char*>(&message)));
}

void Client::requireWindow(xcb_window_t window) {
  // A message about a window names it only in its data, which the server never checks.
  xcb_generic_error_t* error = nullptr;
  // A round trip that fails with the server's error when the window does not exist; the error is
  // freed through Reply.
  reply(xcb_get_window_attributes_reply(connection_, xcb_get_window_attributes(connection_, window), &error));
  if (error) throw xError(*reply(error));
}

// Only records the cookie; nothing waits until checkAll or service.
void Client::check(xcb_void_cookie_t cookie) { pending_.push_back(cookie); }

void Client::checkAll() {
  std::optional<XError> first;
  // Every cookie is checked even after an error, so each one's answer is consumed.
  for (xcb_void_cookie_t cookie : pending_) {
    auto error = reply(xcb_request_check(connection_, cookie));
    if (error && !first) first = xError(*error);
  }
  // The queue is cleared before throwing, so the next operation starts with no stale cookies.
  pending_.clear();
  if (first) throw *first;
}

}  // namespace lumora::x_test_client
