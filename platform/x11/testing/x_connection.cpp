/*
 * Wraps one xcb connection that tests use both to observe an X session and to act on it. Replies
 * are held by Reply, which frees them with std::free, and most absent or failed replies simply
 * become an empty optional, an empty vector or false. Property reads all go through property(), on
 * which items(), text(), iconGeometry(), clientList() and windowManagerAnswers() build, and atoms
 * are interned once and cached. Writes finish with sync() or checked requests so they have reached
 * the server on return, and awaitActivity lets a test sleep until root-window events arrive.
 */
#include "platform/x11/testing/x_connection.h"

#include <poll.h>
#include <sys/uio.h>
#include <xcb/randr.h>
#include <xcb/xcbext.h>
#include <xcb/res.h>
#include <xcb/xtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <stdexcept>

namespace lumora::platform::x11::testing {
namespace {

// xcb returns replies and errors as malloc'ed blocks the caller must free; binding them to
// std::free releases them on every return path.
template <class T>
using Reply = std::unique_ptr<T, decltype(&std::free)>;

template <class T>
Reply<T> reply(T* value) {
  return Reply<T>(value, &std::free);
}

// Properties larger than this are read only this far (a test's hostile title is 4 MiB).
constexpr std::uint32_t kLongestRead = 64u << 20;

}  // namespace

// xcb_connect fills screenNumber from the display string (":1.0" gives 0), and the loop walks the
// setup's list of roots that far.
XConnection::XConnection(const std::string& display) {
  int screenNumber = 0;
  connection_ = xcb_connect(display.c_str(), &screenNumber);
  // xcb_connect returns a connection object even when it fails, and that object still has to be
  // released with xcb_disconnect.
  if (xcb_connection_has_error(connection_)) {
    xcb_disconnect(connection_);
    throw std::runtime_error("cannot connect to the X server at " + display);
  }
  auto screens = xcb_setup_roots_iterator(xcb_get_setup(connection_));
  for (int i = 0; i < screenNumber && screens.rem; ++i) xcb_screen_next(&screens);
  screen_ = screens.data;
  // Activity on the screen wakes a test waiting for a condition (awaitActivity).
  const std::uint32_t events = XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY | XCB_EVENT_MASK_PROPERTY_CHANGE;
  xcb_change_window_attributes(connection_, screen_->root, XCB_CW_EVENT_MASK, &events);
  xcb_flush(connection_);
}

XConnection::~XConnection() { xcb_disconnect(connection_); }

bool XConnection::dropEvents() {
  bool any = false;
  while (xcb_generic_event_t* event = xcb_poll_for_event(connection_)) {
    std::free(event);
    any = true;
  }
  return any;
}

// Flushing first sends any queued requests so their effects can come back as events. Events
// already waiting return true at once; otherwise poll sleeps until the socket is readable or
// longest passes, and the second drain reports whether an event arrived.
bool XConnection::awaitActivity(std::chrono::milliseconds longest) {
  xcb_flush(connection_);
  if (dropEvents()) return true;
  pollfd socket{xcb_get_file_descriptor(connection_), POLLIN, 0};
  ::poll(&socket, 1, static_cast<int>(longest.count()));
  return dropEvents();
}

// Only the first lookup of a name costs a round trip; only_if_exists is 0, so an unknown name is
// created on the server instead of coming back as none.
xcb_atom_t XConnection::atom(std::string_view name) {
  if (auto known = atoms_.find(name); known != atoms_.end()) return known->second;
  auto answer = reply(xcb_intern_atom_reply(
      connection_, xcb_intern_atom(connection_, 0, static_cast<std::uint16_t>(name.size()), name.data()), nullptr));
  if (!answer) throw std::runtime_error("cannot intern the atom " + std::string(name));
  atoms_.emplace(name, answer->atom);
  return answer->atom;
}

std::string XConnection::atomName(xcb_atom_t atom) {
  auto answer = reply(xcb_get_atom_name_reply(connection_, xcb_get_atom_name(connection_, atom), nullptr));
  if (!answer) return {};
  return {xcb_get_atom_name_name(answer.get()), static_cast<std::size_t>(xcb_get_atom_name_name_length(answer.get()))};
}

// Only format-32 data is split into words: 16 bytes give four values, and any other format gives
// none. memcpy is used because the string's bytes need not be aligned for uint32_t.
std::vector<std::uint32_t> XConnection::Property::items() const {
  if (format != 32) return {};
  std::vector<std::uint32_t> values(bytes.size() / 4);
  if (!values.empty()) std::memcpy(values.data(), bytes.data(), values.size() * 4);
  return values;
}

// long_length counts 32-bit units, hence the division by 4: at most 64 MiB are asked for and a
// longer value comes back cut there. A missing window or an unset property both give nothing.
std::optional<XConnection::Property> XConnection::property(xcb_window_t window, std::string_view name) {
  auto answer = reply(xcb_get_property_reply(
      connection_, xcb_get_property(connection_, 0, window, atom(name), XCB_GET_PROPERTY_TYPE_ANY, 0, kLongestRead / 4),
      nullptr));
  if (!answer || answer->type == XCB_NONE) return std::nullopt;
  const auto* data = static_cast<const char*>(xcb_get_property_value(answer.get()));
  return Property{answer->type, answer->format,
                  std::string(data, static_cast<std::size_t>(xcb_get_property_value_length(answer.get())))};
}

std::vector<std::uint32_t> XConnection::items(xcb_window_t window, std::string_view name) {
  const auto found = property(window, name);
  return found ? found->items() : std::vector<std::uint32_t>();
}

std::optional<std::string> XConnection::text(xcb_window_t window, std::string_view name) {
  auto found = property(window, name);
  if (!found) return std::nullopt;
  return std::move(found->bytes);
}

// Items are x, y, width and height, each reread as signed so positions left of or above the screen
// stay negative: 0xfffffff6 becomes -10. Any other count, an unset property included, gives
// nothing.
std::optional<Rect> XConnection::iconGeometry(xcb_window_t window) {
  const auto values = items(window, "_NET_WM_ICON_GEOMETRY");
  if (values.size() != 4) return std::nullopt;
  const auto item = [&](std::size_t i) { return static_cast<double>(static_cast<std::int32_t>(values[i])); };
  return Rect{{item(0), item(1)}, {item(2), item(3)}};
}

bool XConnection::exists(xcb_window_t window) {
  return reply(xcb_get_window_attributes_reply(connection_, xcb_get_window_attributes(connection_, window), nullptr)) !=
         nullptr;
}

// Both requests go out before either reply is awaited, so this costs one round trip. The position
// comes from translating the window's origin to the root, since get_geometry's x and y are
// relative to the parent window.
std::optional<Rect> XConnection::frame(xcb_window_t window) {
  const auto geometryCookie = xcb_get_geometry(connection_, window);
  const auto placeCookie = xcb_translate_coordinates(connection_, window, root(), 0, 0);
  auto geometry = reply(xcb_get_geometry_reply(connection_, geometryCookie, nullptr));
  auto place = reply(xcb_translate_coordinates_reply(connection_, placeCookie, nullptr));
  if (!geometry || !place) return std::nullopt;
  return Rect{{static_cast<double>(place->dst_x), static_cast<double>(place->dst_y)},
              {static_cast<double>(geometry->width), static_cast<double>(geometry->height)}};
}

bool XConnection::isViewable(xcb_window_t window) {
  auto attributes =
      reply(xcb_get_window_attributes_reply(connection_, xcb_get_window_attributes(connection_, window), nullptr));
  return attributes && attributes->map_state == XCB_MAP_STATE_VIEWABLE;
}

// Asks the X-Resource extension for the PID of the local client that created the window; only a
// 4-byte value under the PID mask is taken.
std::optional<pid_t> XConnection::ownerPid(xcb_window_t window) {
  const xcb_res_client_id_spec_t spec{window, XCB_RES_CLIENT_ID_MASK_LOCAL_CLIENT_PID};
  auto answer =
      reply(xcb_res_query_client_ids_reply(connection_, xcb_res_query_client_ids(connection_, 1, &spec), nullptr));
  if (!answer) return std::nullopt;
  for (auto ids = xcb_res_query_client_ids_ids_iterator(answer.get()); ids.rem; xcb_res_client_id_value_next(&ids)) {
    if (ids.data->spec.mask == XCB_RES_CLIENT_ID_MASK_LOCAL_CLIENT_PID && ids.data->length == 4) {
      return static_cast<pid_t>(*xcb_res_client_id_value_value(ids.data));
    }
  }
  return std::nullopt;
}

std::vector<xcb_window_t> XConnection::clientList() { return items(root(), "_NET_CLIENT_LIST"); }

std::vector<xcb_window_t> XConnection::shownWindowsOf(pid_t process) {
  std::vector<xcb_window_t> shown;
  for (xcb_window_t window : topLevelWindows()) {
    if (isViewable(window) && ownerPid(window) == process) shown.push_back(window);
  }
  return shown;
}

// _NET_CLIENT_LIST comes first, in its order, then each child of the root not already listed, so
// managed clients and unmanaged windows each appear once.
std::vector<xcb_window_t> XConnection::topLevelWindows() {
  std::vector<xcb_window_t> windows = clientList();
  auto tree = reply(xcb_query_tree_reply(connection_, xcb_query_tree(connection_, root()), nullptr));
  if (tree) {
    const xcb_window_t* children = xcb_query_tree_children(tree.get());
    for (int i = 0; i < xcb_query_tree_children_length(tree.get()); ++i) {
      if (std::find(windows.begin(), windows.end(), children[i]) == windows.end()) windows.push_back(children[i]);
    }
  }
  return windows;
}

std::vector<Rect> XConnection::monitors() {
  auto answer =
      reply(xcb_randr_get_monitors_reply(connection_, xcb_randr_get_monitors(connection_, root(), 1), nullptr));
  std::vector<Rect> rects;
  if (!answer) return rects;
  for (auto m = xcb_randr_get_monitors_monitors_iterator(answer.get()); m.rem; xcb_randr_monitor_info_next(&m)) {
    rects.push_back({{static_cast<double>(m.data->x), static_cast<double>(m.data->y)},
                     {static_cast<double>(m.data->width), static_cast<double>(m.data->height)}});
  }
  return rects;
}

// A window manager counts as present only when the root names a check window and that window's own
// _NET_SUPPORTING_WM_CHECK names itself; a value left on the root by a manager that exited fails
// this.
bool XConnection::windowManagerAnswers() {
  const auto check = items(root(), "_NET_SUPPORTING_WM_CHECK");
  if (check.empty()) return false;
  const auto self = items(check[0], "_NET_SUPPORTING_WM_CHECK");
  return !self.empty() && self[0] == check[0];
}

void XConnection::setMonitors(const std::vector<Rect>& monitors, int dpi) {
  // The client announces RandR 1.5, the version that brings SetMonitor, before using it; the reply
  // matters only as a wait.
  reply(xcb_randr_query_version_reply(connection_, xcb_randr_query_version(connection_, 1, 5), nullptr));
  auto resources = reply(xcb_randr_get_screen_resources_current_reply(
      connection_, xcb_randr_get_screen_resources_current(connection_, root()), nullptr));
  if (!resources || xcb_randr_get_screen_resources_current_outputs_length(resources.get()) == 0) {
    throw std::runtime_error("the X server has no RandR output to split into monitors");
  }
  // Only the first output is attached, and only to the first monitor, which is also made primary;
  // later monitors have no output and split the same screen.
  const xcb_randr_output_t output = xcb_randr_get_screen_resources_current_outputs(resources.get())[0];
  // Example: 1920 pixels at 96 dpi give 1920 × 25.4 / 96 = 508 mm.
  const auto millimetres = [dpi](double points) {
    return static_cast<std::uint32_t>(std::lround(points * 25.4 / dpi));
  };
  std::vector<xcb_void_cookie_t> cookies;
  for (std::size_t i = 0; i < monitors.size(); ++i) {
    const Rect& m = monitors[i];
    // The request carries the monitor's outputs right after its description.
    struct {
      xcb_randr_monitor_info_t info;
      xcb_randr_output_t output;
    } monitor{};
    monitor.info.name = atom("LUMORA-" + std::to_string(i + 1));
    monitor.info.primary = i == 0;
    monitor.info.nOutput = i == 0 ? 1 : 0;
    monitor.info.x = static_cast<std::int16_t>(m.minX());
    monitor.info.y = static_cast<std::int16_t>(m.minY());
    monitor.info.width = static_cast<std::uint16_t>(m.size.width);
    monitor.info.height = static_cast<std::uint16_t>(m.size.height);
    monitor.info.width_in_millimeters = millimetres(m.size.width);
    monitor.info.height_in_millimeters = millimetres(m.size.height);
    monitor.output = output;
    // libxcb-randr 1.15's xcb_randr_set_monitor leaves the request's padding part uninitialized
    // (its length is whatever the stack held), so the request is sent here by hand.
    xcb_randr_set_monitor_request_t header{};
    header.window = root();
    // xcb_send_request needs two writable iovec slots before the vector it is given, so the
    // request's two parts sit in slots 2 and 3: the fixed header, then the monitor info followed
    // by nOutput outputs.
    iovec parts[4];
    parts[2] = {&header, sizeof header};
    parts[3] = {&monitor, static_cast<std::size_t>(xcb_randr_monitor_info_sizeof(&monitor.info))};
    // Two parts, the RandR extension, the SetMonitor opcode, and isvoid 1 because the request has
    // no reply.
    const xcb_protocol_request_t request{2, &xcb_randr_id, XCB_RANDR_SET_MONITOR, 1};
    cookies.push_back({xcb_send_request(connection_, XCB_REQUEST_CHECKED, parts + 2, &request)});
  }
  // Checks wait only after every request is sent, so all monitors cost one round trip; the first
  // refusal throws.
  for (xcb_void_cookie_t cookie : cookies) {
    if (auto error = reply(xcb_request_check(connection_, cookie))) {
      throw std::runtime_error("the X server refused a RandR monitor (error " + std::to_string(error->error_code) +
                               ")");
    }
  }
}

void XConnection::setRootText(std::string_view name, std::string_view type, std::string_view text) {
  xcb_change_property(connection_, XCB_PROP_MODE_REPLACE, root(), atom(name), atom(type), 8,
                      static_cast<std::uint32_t>(text.size()), text.data());
  sync();
}

// Reads the whole root in one GetImage with every plane; only depth 24 with exactly 4 bytes per
// pixel is accepted.
ImageData XConnection::captureRoot() {
  const std::uint16_t width = screen_->width_in_pixels;
  const std::uint16_t height = screen_->height_in_pixels;
  auto image = reply(xcb_get_image_reply(
      connection_, xcb_get_image(connection_, XCB_IMAGE_FORMAT_Z_PIXMAP, root(), 0, 0, width, height, ~0u), nullptr));
  const std::size_t pixels = std::size_t{width} * height;
  if (!image || image->depth != 24 || static_cast<std::size_t>(xcb_get_image_data_length(image.get())) != pixels * 4) {
    throw std::runtime_error("cannot read the screen as 32-bit pixels of depth 24");
  }
  // The server's 24-bit TrueColor pixels are 0x00rrggbb words in this machine's byte order.
  const std::uint8_t* data = xcb_get_image_data(image.get());
  ImageData rgba{width, height, std::vector<std::uint8_t>(pixels * 4)};
  // Example: the word 0x00123456 becomes bytes 0x12, 0x34, 0x56 and an opaque alpha of 0xff.
  for (std::size_t i = 0; i < pixels; ++i) {
    std::uint32_t pixel;
    std::memcpy(&pixel, data + i * 4, 4);
    rgba.rgba[i * 4 + 0] = static_cast<std::uint8_t>(pixel >> 16);
    rgba.rgba[i * 4 + 1] = static_cast<std::uint8_t>(pixel >> 8);
    rgba.rgba[i * 4 + 2] = static_cast<std::uint8_t>(pixel);
    rgba.rgba[i * 4 + 3] = 0xff;
  }
  return rgba;
}

void XConnection::movePointer(int x, int y) {
  xcb_test_fake_input(connection_, XCB_MOTION_NOTIFY, 0, XCB_CURRENT_TIME, root(), static_cast<std::int16_t>(x),
                      static_cast<std::int16_t>(y), 0);
  sync();
}

// Press and release carry no position, so the click lands wherever the pointer is, for instance
// after movePointer.
void XConnection::click(std::uint8_t button) {
  xcb_test_fake_input(connection_, XCB_BUTTON_PRESS, button, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
  xcb_test_fake_input(connection_, XCB_BUTTON_RELEASE, button, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
  sync();
}

// The server answers requests in order, so this reply's arrival means every earlier request has
// been processed; the reply itself is freed unread.
void XConnection::sync() {
  reply(xcb_get_input_focus_reply(connection_, xcb_get_input_focus(connection_), nullptr));
}

}  // namespace lumora::platform::x11::testing
