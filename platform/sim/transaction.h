#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/sim/world_state.h"
#include "platform/workspace.h"

namespace lumora::platform::sim {

class World;
struct ObserverRecord;

// One change of the world, made under the world's mutex. The operations here are the platform's
// reactions, shared by the desktop's own API, accessibility writes and actions, the workspace
// and the private window server; each queues the notifications the real platform would send.
// Operations that name something missing throw std::invalid_argument before changing anything.
class Transaction {
 public:
  Transaction(World& world, WorldState& state) : world_(world), state_(state) {}
  Transaction(const Transaction&) = delete;
  Transaction& operator=(const Transaction&) = delete;

  WorldState& state() { return state_; }
  std::vector<std::function<void()>> takeEffects() { return std::move(effects_); }

  // --- Lookups that throw on a name the world does not know ---
  ProcessRecord& requireLive(Pid pid);
  WindowRecord& requireWindow(WindowNumber number);
  DisplayRecord& requireDisplay(DisplayID id);

  // --- Identifiers: the requested one when it is free, else the next free one ---
  Pid takePid(const AppSpec& app);
  WindowNumber takeWindowNumber(std::optional<WindowNumber> requested);
  SpaceID takeSpaceID(std::optional<SpaceID> requested);

  // --- Processes ---
  // Unannounced: the workspace posts neither will-launch nor did-launch (the notifications are lost).
  Pid launch(AppSpec app, bool announced = true);
  // The process of the application that runs on the desktop: there from the start, announced to
  // nobody and left out of the workspace's running applications.
  void addOwnProcess(Pid pid, AppSpec app);
  void terminate(Pid pid);
  // Options as the workspace takes them (1: all windows).
  void activate(Pid pid, std::uint32_t options = 0);
  void hide(Pid pid);
  void unhide(Pid pid);
  void setFinishedLaunching(Pid pid, bool finished);

  // --- Windows ---
  WindowNumber openWindow(Pid owner, WindowSpec spec);
  void closeWindow(WindowNumber number);
  void setTitle(WindowNumber number, const std::string& title);
  void setFrame(WindowNumber number, const Rect& frame);
  void setMinimized(WindowNumber number, bool minimized);
  void setFullScreen(WindowNumber number, bool fullScreen);
  void focus(WindowNumber number);
  void raise(WindowNumber number);

  // --- Spaces ---
  SpaceID addSpace(DisplayID display, std::optional<SpaceID> requested = std::nullopt);
  void switchSpace(DisplayID display, SpaceID space);

  // --- What the change makes the platform send ---
  void notifyObservers(const ElementKey& element, const std::string& name);
  void postWorkspace(const std::string& name, std::optional<Pid> application = std::nullopt);
  void later(std::function<void()> effect) { effects_.push_back(std::move(effect)); }

  RunningApplicationPtr application(Pid pid);
  void addObserver(std::shared_ptr<ObserverRecord> observer);

  static ElementKey applicationKey(Pid pid) { return {pid, ElementKind::application, 0}; }
  static ElementKey windowKey(const WindowRecord& w) { return {w.owner, ElementKind::window, w.elementNumber()}; }

 private:
  // The application that becomes active when the active one goes away: the owner of the
  // frontmost visible window of another regular application, else the Finder.
  void activateNext(Pid leaving);
  // The app's next main window after `leaving` stops being one (front-most not minimized).
  void chooseNextMain(ProcessRecord& process, WindowNumber leaving);
  void removeWindow(WindowNumber number);

  World& world_;
  WorldState& state_;
  std::vector<std::function<void()>> effects_;
};

}  // namespace lumora::platform::sim
