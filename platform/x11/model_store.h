#pragma once

#include <cstdint>
#include <mutex>
#include <optional>
#include <utility>

#include "platform/x11/desktop_model.h"
#include "platform/x11/dock_layout.h"

namespace lumora::platform::x11 {

// The model behind one mutex. Readers copy out what they need; the lock is never held across an X
// request or a call into other code.
class ModelStore {
 public:
  // The dock's layout as a reader holding the lock sees it: worked out on first use, and again only
  // after the model changed (the Dock is asked about on every pointer move).
  class DockView {
   public:
    explicit DockView(const ModelStore& store) : store_(store) {}
    const std::optional<DockLayout>& operator()() const { return store_.currentDock(); }

   private:
    const ModelStore& store_;
  };

  template <class F>
  auto read(F&& f) const {
    std::lock_guard lock(mutex_);
    return f(static_cast<const DesktopModel&>(model_));
  }
  template <class F>
  auto readWithDock(F&& f) const {
    std::lock_guard lock(mutex_);
    return f(static_cast<const DesktopModel&>(model_), DockView(*this));
  }
  template <class F>
  auto edit(F&& f) {
    std::lock_guard lock(mutex_);
    ++version_;
    return f(model_);
  }
  // A copy of the dock's layout.
  std::optional<DockLayout> dock() const {
    std::lock_guard lock(mutex_);
    return currentDock();
  }

 private:
  // Under the lock.
  const std::optional<DockLayout>& currentDock() const {
    if (dockVersion_ != version_) {
      dock_ = dockLayout(model_);
      dockVersion_ = version_;
    }
    return dock_;
  }

  mutable std::mutex mutex_;
  DesktopModel model_;
  std::uint64_t version_ = 1;
  mutable std::uint64_t dockVersion_ = 0;
  mutable std::optional<DockLayout> dock_;
};

}  // namespace lumora::platform::x11
