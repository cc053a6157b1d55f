/*
 * Matches observer registrations, and keeps one cached picture per window number. The cached
 * picture is handed out again while the request for that window stays equal.
 */
#include "platform/sim/world.h"

#include <algorithm>

#include "platform/sim/window_picture.h"

namespace lumora::platform::sim {

bool ObserverRecord::isRegistered(const ElementKey& element, const std::string& name) const {
  return std::any_of(registrations.begin(), registrations.end(),
                     [&](const Registration& r) { return r.element == element && r.name == name; });
}

Image WindowPictures::picture(const PictureRequest& request) {
  {
    std::lock_guard lock(mutex_);
    // A hit needs the whole request to be equal, including size, title and blurriness, so a resize
    // or rename makes a redraw.
    if (auto found = drawn_.find(request.number); found != drawn_.end() && found->second.request == request) {
      return found->second.picture;
    }
  }
  // Drawing runs with the lock released, so misses for the same window may each draw; the later
  // insert_or_assign replaces the earlier entry.
  Image picture = renderWindow(request.number, request.size, request.title, request.blurry);
  std::lock_guard lock(mutex_);
  drawn_.insert_or_assign(request.number, Drawn{request, picture});
  return picture;
}

void WindowPictures::forget(WindowNumber window) {
  std::lock_guard lock(mutex_);
  drawn_.erase(window);
}

}  // namespace lumora::platform::sim
