#pragma once

#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include "platform/accessibility.h"
#include "platform/x11/x11_element.h"

namespace lumora::platform::x11 {

// The accessibility observers of the X session and the delivery of their notifications. A
// registration on an application's element also hears its windows, as on the platform.
// Notifications reach the callback on the main executor, only while the observer is scheduled and
// still registered. The same notification of the same element waiting for the main thread is not
// queued again, so a window renamed a thousand times a second cannot flood the main queue.
class AccessibilityObservers : public std::enable_shared_from_this<AccessibilityObservers> {
 public:
  std::shared_ptr<AXObserver> create(Pid pid, ObserverCallback callback);
  // From any thread (the reader's).
  void notify(const ElementKey& element, const std::string& notification);
  // Whether `element` still names something, asked when an observer registers for it.
  void setElementTest(std::function<bool(const ElementKey&)> exists);

 private:
  struct Record;
  class Observer;
  using Pending = std::tuple<const Record*, ElementKey, std::string>;

  bool exists(const ElementKey& key);
  void deliver(const std::shared_ptr<Record>& record, const ElementKey& registered, const ElementKey& element,
               const std::string& notification, void* context);

  std::mutex mutex_;
  std::vector<std::weak_ptr<Record>> records_;
  std::set<Pending> pending_;
  std::function<bool(const ElementKey&)> exists_;
};

}  // namespace lumora::platform::x11
