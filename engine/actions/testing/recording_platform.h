/*
 * A test double that wraps a base platform and logs mutating calls as text lines. The two nested
 * forwarders override only the calls they log. Each builds a line from the element's given name
 * and the arguments, appends it through record, then passes the call to the base unchanged and
 * returns its result as is. The owner keeps names and entries behind one mutex, so calls and
 * executors return parallel copies, index by index, that tests can compare while work runs on
 * other executors.
 */
#pragma once

#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "platform/platform.h"
#include "platform/testing/forwarding_accessibility.h"
#include "platform/testing/forwarding_platform.h"
#include "platform/testing/forwarding_private_window_server.h"
#include "runtime/executor_scope.h"

namespace vitrail::testing {

// A platform that forwards every call to another one (the simulated desktop) and writes down, in
// order, what the system changed through accessibility and the private window server: attribute
// writes, actions, the front-process call, posted event records and hardware captures. Each entry
// also notes the executor it was made on. Reads are not written down; the desktop counts them.
//
// Elements appear under the names a test gives them (`name(element, "editor.window")`), "element"
// otherwise.
class RecordingPlatform final : public lumora::platform::testing::ForwardingPlatform {
 public:
  // One logged call: its text line, and the label of the executor current when it was made, or
  // "none" outside any executor.
  struct Entry {
    std::string call;
    std::string executor;
  };

  // Each forwarder is handed this object so it can log through record and nameOf.
  explicit RecordingPlatform(lumora::platform::Platform& base)
      : ForwardingPlatform(base), accessibility_(*this, base.accessibility()),
        privateWindowServer_(*this, base.privateWindowServer()) {}

  // Names are appended, not replaced. nameOf returns the first match, so naming an element twice
  // keeps the first name.
  void name(const lumora::platform::Element& element, std::string name) {
    std::lock_guard lock(mutex_);
    names_.emplace_back(element, std::move(name));
  }

  // Clears the log only. Names stay, so a test can drop its setup calls and keep its labels.
  void clear() {
    std::lock_guard lock(mutex_);
    entries_.clear();
  }

  // Copies taken under the lock; calls()[i] and executors()[i] describe the same entry.
  std::vector<std::string> calls() const {
    std::lock_guard lock(mutex_);
    std::vector<std::string> result;
    for (const Entry& entry : entries_) result.push_back(entry.call);
    return result;
  }
  std::vector<std::string> executors() const {
    std::lock_guard lock(mutex_);
    std::vector<std::string> result;
    for (const Entry& entry : entries_) result.push_back(entry.executor);
    return result;
  }

  lumora::platform::Accessibility& accessibility() override { return accessibility_; }
  lumora::platform::PrivateWindowServer& privateWindowServer() override { return privateWindowServer_; }

 private:
  // The executor label lets tests assert that work ran on the manipulation queue, as executors()
  // then reports kManipulationQueueLabel.
  void record(std::string call) {
    const lumora::runtime::Executor* executor = lumora::runtime::currentExecutor();
    std::lock_guard lock(mutex_);
    entries_.push_back({std::move(call), executor != nullptr ? std::string(executor->label()) : "none"});
  }

  // Linear search comparing elements with ==. Elements a test never named print as "element".
  std::string nameOf(const lumora::platform::Element& element) const {
    std::lock_guard lock(mutex_);
    for (const auto& [known, name] : names_) {
      if (known == element) return name;
    }
    return "element";
  }

  // Formats only what tests assert: booleans as true or false, and point or size AXValues as, for
  // example, "point(10, 20)". Anything else, a rect included, prints "value".
  static std::string describe(const lumora::platform::Value& value) {
    using lumora::platform::formatNumber;
    if (auto b = value.boolean()) return *b ? "true" : "false";
    if (const lumora::platform::AXValue* v = value.axValue()) {
      if (auto p = v->point()) return "point(" + formatNumber(p->x) + ", " + formatNumber(p->y) + ")";
      if (auto s = v->size()) return "size(" + formatNumber(s->width) + ", " + formatNumber(s->height) + ")";
    }
    return "value";
  }

  class Accessibility final : public lumora::platform::testing::ForwardingAccessibility {
   public:
    Accessibility(RecordingPlatform& owner, lumora::platform::Accessibility& base)
        : ForwardingAccessibility(base), owner_(owner) {}

    lumora::platform::AXError setAttributeValue(const lumora::platform::Element& element, const std::string& attribute,
                                                const lumora::platform::Value& value) override {
      // Logged before forwarding, so a write the base rejects still appears, e.g. "notes
      // AXPosition=point(10, 20)".
      owner_.record(owner_.nameOf(element) + " " + attribute + "=" + describe(value));
      return ForwardingAccessibility::setAttributeValue(element, attribute, value);
    }
    lumora::platform::AXError performAction(const lumora::platform::Element& element,
                                            const std::string& action) override {
      // Produces lines such as "notes.close AXPress".
      owner_.record(owner_.nameOf(element) + " " + action);
      return ForwardingAccessibility::performAction(element, action);
    }

   private:
    RecordingPlatform& owner_;
  };

  // Records the capture, front-process and event-record calls; passes everything on.
  class PrivateWindowServer final : public lumora::platform::testing::ForwardingPrivateWindowServer {
   public:
    using ConnectionID = lumora::platform::ConnectionID;
    using WindowNumber = lumora::platform::WindowNumber;

    PrivateWindowServer(RecordingPlatform& owner, lumora::platform::PrivateWindowServer& base)
        : ForwardingPrivateWindowServer(base), owner_(owner) {}

    // Window numbers are joined by single spaces, so windows {3, 7} give "[3 7]".
    std::optional<lumora::platform::Array> hwCaptureWindowList(ConnectionID conn,
                                                               const std::vector<WindowNumber>& windows,
                                                               std::uint32_t count, std::uint32_t options) override {
      std::string ids;
      for (WindowNumber window : windows) ids += (ids.empty() ? "" : " ") + std::to_string(window);
      owner_.record("hwCapture conn=" + std::to_string(conn) + " [" + ids + "] count=" + std::to_string(count) +
                    " options=" + std::to_string(options));
      return ForwardingPrivateWindowServer::hwCaptureWindowList(conn, windows, count, options);
    }
    std::optional<std::int32_t> setFrontProcessWithOptions(const lumora::platform::ProcessSerialNumber& psn,
                                                           WindowNumber window, std::uint32_t options) override {
      // Only the window and options are logged, not the process serial number.
      owner_.record("frontProcess window=" + std::to_string(window) + " options=" + std::to_string(options));
      return ForwardingPrivateWindowServer::setFrontProcessWithOptions(psn, window, options);
    }
    std::optional<std::int32_t> postEventRecordTo(const lumora::platform::ProcessSerialNumber& psn,
                                                  const std::array<std::uint8_t, 248>& record) override {
      // A record parseEventRecord cannot read is logged as "eventRecord malformed" but is still
      // forwarded. Otherwise the line shows the parsed window and the byte at index 8.
      const auto fields = lumora::platform::parseEventRecord(record);
      owner_.record(fields ? "eventRecord window=" + std::to_string(fields->window) +
                                 " byte8=" + std::to_string(record[8])
                           : std::string("eventRecord malformed"));
      return ForwardingPrivateWindowServer::postEventRecordTo(psn, record);
    }

   private:
    RecordingPlatform& owner_;
  };

  Accessibility accessibility_;
  PrivateWindowServer privateWindowServer_;
  // Mutable so the const readers calls, executors and nameOf can lock it. It guards names_ and
  // entries_.
  mutable std::mutex mutex_;
  std::vector<std::pair<lumora::platform::Element, std::string>> names_;
  std::vector<Entry> entries_;
};

}  // namespace vitrail::testing
