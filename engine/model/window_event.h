#pragma once

#include <utility>
#include <variant>

#include "engine/model/captured_window.h"
#include "engine/model/identifiers.h"
#include "platform/image.h"

namespace vitrail {

// What the engine publishes to its clients. The payload's alternatives follow the order of Kind.
class WindowEvent {
 public:
  enum class Kind { windowAppeared, windowDisappeared, windowChanged, previewCaptured, notificationBannerChanged };

  struct WindowAppeared {
    CapturedWindow window;
  };
  struct WindowDisappeared {
    WindowID windowID;
  };
  struct WindowChanged {
    CapturedWindow window;
  };
  struct PreviewCaptured {
    WindowID windowID;
    lumora::platform::Image image;
  };
  struct NotificationBannerChanged {};

  using Payload =
      std::variant<WindowAppeared, WindowDisappeared, WindowChanged, PreviewCaptured, NotificationBannerChanged>;

  static WindowEvent windowAppeared(CapturedWindow window) {
    return WindowEvent(std::in_place_type<WindowAppeared>, std::move(window));
  }
  static WindowEvent windowDisappeared(WindowID windowID) {
    return WindowEvent(std::in_place_type<WindowDisappeared>, windowID);
  }
  static WindowEvent windowChanged(CapturedWindow window) {
    return WindowEvent(std::in_place_type<WindowChanged>, std::move(window));
  }
  static WindowEvent previewCaptured(WindowID windowID, lumora::platform::Image image) {
    return WindowEvent(std::in_place_type<PreviewCaptured>, windowID, std::move(image));
  }
  static WindowEvent notificationBannerChanged() { return WindowEvent(std::in_place_type<NotificationBannerChanged>); }

  Kind kind() const { return static_cast<Kind>(payload_.index()); }
  const Payload& payload() const { return payload_; }
  // The payload of one case, or null for any other case.
  template <class Case>
  const Case* as() const {
    return std::get_if<Case>(&payload_);
  }

 private:
  template <class Case, class... Args>
  // Braced, so that the aggregate cases build without parenthesised aggregate initialisation.
  explicit WindowEvent(std::in_place_type_t<Case> kind, Args&&... args)
      : payload_(kind, Case{std::forward<Args>(args)...}) {}

  Payload payload_;
};

}  // namespace vitrail
