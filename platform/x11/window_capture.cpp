/*
 * Captures a window's pixels through Composite. capture names the top-level window's pixmap,
 * learns its geometry and root origin in one round trip, computes a crop, and then fetches the
 * pixels either into a MIT-SHM segment or as a GetImage reply. imageFromPixels turns either result
 * into RGBA. Segments come from takeSegment and return through giveBack, which share a small idle
 * list under mutex_. The first refused attach sets sharedMemoryRefused_, and from then on every
 * capture uses GetImage.
 */
#include "platform/x11/window_capture.h"

#include <sys/ipc.h>
#include <sys/shm.h>

#include <algorithm>
#include <cstring>

#include <xcb/composite.h>
#include <xcb/shm.h>

namespace lumora::platform::x11 {
namespace {

// Idle shared-memory segments kept for the next capture.
constexpr std::size_t kIdleSegments = 2;
// Segment sizes are rounded up to a multiple of this, so a slightly grown window can still reuse
// an idle segment; for example, 1920×1080×4 = 8,294,400 bytes becomes 8,388,608.
constexpr std::size_t kSegmentGranularity = 1 << 20;

}  // namespace

// Owns one System V segment: its id, its mapping here, and the server's handle for it. The
// destructor undoes only the steps that happened. It detaches on the server first, flushing so the
// request goes out at once, then unmaps, then removes the id unless that was already done.
struct WindowCapture::Segment {
  XConnection& x;
  std::size_t size = 0;
  int id = -1;
  std::uint8_t* memory = nullptr;
  xcb_shm_seg_t seg = 0;

  Segment(XConnection& connection, std::size_t bytes) : x(connection), size(bytes) {}
  ~Segment() {
    if (seg != 0) {
      xcb_shm_detach(x.raw(), seg);
      xcb_flush(x.raw());
    }
    if (memory != nullptr) shmdt(memory);
    if (id >= 0) shmctl(id, IPC_RMID, nullptr);
  }
};

WindowCapture::WindowCapture(XConnection& connection) : x_(connection) {}

WindowCapture::~WindowCapture() = default;

// Hands out the first idle segment that is big enough, even a much larger one. Otherwise it
// creates, maps and attaches a new one outside the lock. On failure, the half-built segment's
// destructor releases what was made, and nullptr sends the caller to GetImage.
std::unique_ptr<WindowCapture::Segment> WindowCapture::takeSegment(std::size_t bytes,
                                                                   std::chrono::steady_clock::time_point deadline) {
  {
    std::lock_guard lock(mutex_);
    if (sharedMemoryRefused_) return nullptr;
    const auto fits = std::find_if(idle_.begin(), idle_.end(), [&](const auto& s) { return s->size >= bytes; });
    if (fits != idle_.end()) {
      auto segment = std::move(*fits);
      idle_.erase(fits);
      return segment;
    }
  }
  const std::size_t size = (bytes + kSegmentGranularity - 1) / kSegmentGranularity * kSegmentGranularity;
  auto segment = std::make_unique<Segment>(x_, size);
  segment->id = shmget(IPC_PRIVATE, size, IPC_CREAT | 0600);
  if (segment->id < 0) return nullptr;
  void* memory = shmat(segment->id, nullptr, 0);
  if (memory == reinterpret_cast<void*>(-1)) return nullptr;
  segment->memory = static_cast<std::uint8_t*>(memory);
  segment->seg = xcb_generate_id(x_.raw());
  // The attach's error (if any) is known once a later request is answered, within the deadline.
  const auto attached = xcb_shm_attach_checked(x_.raw(), segment->seg, static_cast<std::uint32_t>(segment->id), 0);
  // GetInputFocus is just a cheap request that has a reply: once it is answered, the attach sent
  // before it has been processed.
  const auto sync = xcb_get_input_focus(x_.raw());
  xcb_flush(x_.raw());
  // A missed deadline leaves the attach's outcome unknown, so the segment is dropped and its
  // destructor sends a detach.
  if (!x_.reply<xcb_get_input_focus_reply_t>(sync.sequence, deadline)) return nullptr;
  bool answered = false;
  XReply<xcb_generic_error_t> error;
  std::free(x_.pollReply(attached.sequence, answered, &error));
  // Clearing seg stops the destructor from detaching what the server never attached; the id is
  // still removed.
  if (error) {
    // A server on another machine cannot share our memory: GetImage from now on.
    segment->seg = 0;
    std::lock_guard lock(mutex_);
    sharedMemoryRefused_ = true;
    return nullptr;
  }
  // Both sides have it now; marked for removal, it goes when the last of them lets go.
  shmctl(segment->id, IPC_RMID, nullptr);
  segment->id = -1;
  return segment;
}

// At most kIdleSegments are kept; any other segment is destroyed when the unique_ptr leaves this
// function.
void WindowCapture::giveBack(std::unique_ptr<Segment> segment) {
  std::lock_guard lock(mutex_);
  if (idle_.size() < kIdleSegments) idle_.push_back(std::move(segment));
}

Image WindowCapture::capture(WindowId frame, const PixelRect& wanted, std::chrono::steady_clock::duration timeout) {
  bool refused = false;
  {
    std::lock_guard lock(mutex_);
    refused = sharedMemoryRefused_;
  }
  // The flag can change after this read. takeSegment checks it again, and a null segment falls
  // through to GetImage.
  return capture(frame, wanted, timeout, x_.extensions().shm && !refused ? CaptureTransport::sharedMemory
                                                                          : CaptureTransport::getImage);
}

Image WindowCapture::capture(WindowId frame, const PixelRect& wanted, std::chrono::steady_clock::duration timeout,
                             CaptureTransport transport) {
  if (!x_.extensions().composite) return nullptr;
  xcb_connection_t* c = x_.raw();
  // Redirection is requested once per WindowCapture, by whichever thread captures first.
  std::call_once(redirected_, [&] { xcb_composite_redirect_subwindows(c, x_.root(), XCB_COMPOSITE_REDIRECT_AUTOMATIC); });
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  // One round trip names the pixmap and learns its size, depth and place.
  const xcb_pixmap_t pixmap = xcb_generate_id(c);
  xcb_composite_name_window_pixmap(c, frame, pixmap);
  const auto geometryCookie = xcb_get_geometry(c, pixmap);
  const auto originCookie = xcb_translate_coordinates(c, frame, x_.root(), 0, 0);
  xcb_flush(c);
  auto geometry = x_.reply<xcb_get_geometry_reply_t>(geometryCookie.sequence, deadline);
  auto origin = x_.reply<xcb_translate_coordinates_reply_t>(originCookie.sequence, deadline);
  // Frees the named pixmap on every return path, including the early ones.
  struct FreePixmap {
    xcb_connection_t* c;
    xcb_pixmap_t p;
    ~FreePixmap() {
      xcb_free_pixmap(c, p);
      xcb_flush(c);
    }
  } freePixmap{c, pixmap};
  if (!geometry || !origin || geometry->width == 0 || geometry->height == 0) return nullptr;
  const int width = geometry->width;
  const int height = geometry->height;
  const int depth = geometry->depth;
  // imageFromPixels reads 4 bytes per pixel and assumes tightly packed rows (stride = width × 4),
  // so only these depths are accepted.
  if (depth != 24 && depth != 32) return nullptr;
  // The part of the top-level window that is the frame (a window manager may pad it).
  const PixelRect crop = [&] {
    // Example: wanted {110, 130, 800, 600} with origin (100, 100) and a 820×640 pixmap gives the
    // crop {10, 30, 800, 600}. An empty or fully outside wanted rectangle gives the whole pixmap.
    const std::int32_t left = std::clamp(wanted.x - origin->dst_x, 0, width);
    const std::int32_t top = std::clamp(wanted.y - origin->dst_y, 0, height);
    const std::int32_t right = std::clamp(wanted.x + wanted.width - origin->dst_x, left, width);
    const std::int32_t bottom = std::clamp(wanted.y + wanted.height - origin->dst_y, top, height);
    const bool inside = wanted.width > 0 && wanted.height > 0 && right > left && bottom > top;
    return inside ? PixelRect{left, top, right - left, bottom - top} : PixelRect{0, 0, width, height};
  }();

  const std::size_t stride = static_cast<std::size_t>(width) * 4;
  const std::size_t bytes = stride * static_cast<std::size_t>(height);
  if (transport == CaptureTransport::sharedMemory) {
    if (auto segment = takeSegment(bytes, deadline)) {
      const auto cookie = xcb_shm_get_image(c, pixmap, 0, 0, static_cast<std::uint16_t>(width),
                                            static_cast<std::uint16_t>(height), ~0u, XCB_IMAGE_FORMAT_Z_PIXMAP,
                                            segment->seg, 0);
      xcb_flush(c);
      auto answer = x_.reply<xcb_shm_get_image_reply_t>(cookie.sequence, deadline);
      Image image = answer ? imageFromPixels(segment->memory, stride, depth, crop) : nullptr;
      // A segment whose request timed out may still be written by the server: it is not reused.
      if (answer) giveBack(std::move(segment));
      return image;
    }
  }
  const auto cookie = xcb_get_image(c, XCB_IMAGE_FORMAT_Z_PIXMAP, pixmap, 0, 0, static_cast<std::uint16_t>(width),
                                    static_cast<std::uint16_t>(height), ~0u);
  xcb_flush(c);
  auto answer = x_.reply<xcb_get_image_reply_t>(cookie.sequence, deadline);
  // A reply shorter than width × height × 4 bytes is refused before imageFromPixels reads that
  // many.
  if (!answer || static_cast<std::size_t>(xcb_get_image_data_length(answer.get())) < bytes) return nullptr;
  return imageFromPixels(xcb_get_image_data(answer.get()), stride, depth, crop);
}

// Each cropped row is copied into a scratch row of words, swapped there, and copied to the packed
// RGBA buffer. Example: bytes 4, 5, 6, 0 read as 0x00060504 become 0x00040506; at depth 24 the top
// byte is forced to 0xFF, giving 6, 5, 4, 255.
Image imageFromPixels(const std::uint8_t* pixels, std::size_t stride, int depth, const PixelRect& crop) {
  auto image = std::make_shared<ImageData>();
  image->width = crop.width;
  image->height = crop.height;
  const auto width = static_cast<std::size_t>(crop.width);
  image->rgba.resize(width * static_cast<std::size_t>(crop.height) * 4);
  // A pixel as a little-endian word is 0xAARRGGBB (blue first in memory); RGBA wants 0xAABBGGRR:
  // red and blue trade places, word by word, which the compiler turns into vector instructions.
  const std::uint32_t opaque = depth == 32 ? 0 : 0xFF000000u;
  std::vector<std::uint32_t> row(width);
  for (std::int32_t y = 0; y < crop.height; ++y) {
    const std::uint8_t* in = pixels + static_cast<std::size_t>(crop.y + y) * stride + static_cast<std::size_t>(crop.x) * 4;
    std::memcpy(row.data(), in, width * 4);
    for (std::uint32_t& p : row) p = (p & 0xFF00FF00u) | ((p >> 16) & 0xFFu) | ((p & 0xFFu) << 16) | opaque;
    std::memcpy(image->rgba.data() + static_cast<std::size_t>(y) * width * 4, row.data(), width * 4);
  }
  return image;
}

}  // namespace lumora::platform::x11
