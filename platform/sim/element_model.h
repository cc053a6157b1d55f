#pragma once

#include <optional>
#include <string>

#include "platform/ax_error.h"
#include "platform/sim/sim_element.h"
#include "platform/sim/transaction.h"
#include "platform/value.h"

namespace lumora::platform::sim {

// What each kind of element of the simulated desktop answers: its attributes, the writes and
// actions with effects, and what lies under a point. An attribute the kind does not have answers
// "attribute unsupported"; one it has but that is empty answers "no value"; an element whose
// target is gone answers "invalid element". Works inside a transaction; the caller has already
// checked trust, liveness and hangs.
class ElementModel {
 public:
  explicit ElementModel(Transaction& tx) : tx_(tx), s_(tx.state()) {}

  AXResult<Value> read(const ElementKey& key, const std::string& attribute);
  AXError write(const ElementKey& key, const std::string& attribute, const Value& value);
  AXError perform(const ElementKey& key, const std::string& action);
  // Whether the element names something that exists now.
  bool exists(const ElementKey& key);
  // The element under a point (top-left global coordinates): Stage Manager buttons, then Dock
  // items and the Dock's list, then window buttons and windows front to back. `root` is the
  // system-wide element or an application (which limits the search to that application).
  std::optional<ElementKey> hitTest(const ElementKey& root, Point point);

  // Frames of a window's title-bar buttons, in the order close, minimize, zoom.
  static Rect buttonFrame(const Rect& window, ElementKind button);

 private:
  // What a key names now, looked up once per call; null process: nothing.
  struct Target {
    const ProcessRecord* process = nullptr;
    const WindowRecord* window = nullptr;  // of a window or its button
    const DockItem* dockItem = nullptr;
  };
  Target resolve(const ElementKey& key) const;
  // Whether the key names something that exists now, given what it resolved to.
  static bool names(const ElementKey& key, const Target& target);

  AXResult<Value> readSystemWide(const std::string& attribute);
  AXResult<Value> readApplication(const ProcessRecord& p, const std::string& attribute);
  AXResult<Value> readWindow(const ProcessRecord& owner, const WindowRecord& w, const std::string& attribute);
  AXResult<Value> readButton(const WindowRecord& w, ElementKind kind, const std::string& attribute);
  AXResult<Value> readDockList(Pid dock, const std::string& attribute);
  AXResult<Value> readDockItem(Pid dock, const DockItem& item, const std::string& attribute);
  AXResult<Value> readStageButton(Pid manager, std::size_t index, const std::string& attribute);

  AXError writeApplication(ProcessRecord& p, const std::string& attribute, const Value& value);
  AXError writeWindow(const WindowRecord& w, const std::string& attribute, const Value& value);
  // A copy: pressing may launch an application, which changes the Dock's items.
  AXError pressDockItem(DockItem item);

  const WindowRecord* windowOf(const ElementKey& key) const;
  const DockItem* dockItem(const ElementKey& key) const;
  bool isStageButton(const ElementKey& key) const;
  bool hasButton(const WindowRecord& w, ElementKind kind) const;
  Array listedWindows(const ProcessRecord& p) const;

  Transaction& tx_;
  WorldState& s_;
};

}  // namespace lumora::platform::sim
