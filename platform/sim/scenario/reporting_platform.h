#pragma once

#include <functional>
#include <memory>
#include <string>

#include "platform/platform.h"

namespace lumora::platform::sim {

// A platform that is another one, except that every accessibility notification delivered to an
// observer is told to `report` first (on the main thread, just before the observer's callback).
// The scenario runner installs it so that its account shows what reached the client's observers.
class ReportingPlatform final : public Platform {
 public:
  using Report = std::function<void(Pid pid, const Element& element, const std::string& notification)>;

  ReportingPlatform(Platform& inner, Report report);
  ~ReportingPlatform() override;

  Accessibility& accessibility() override;
  WindowServer& windowServer() override { return inner_.windowServer(); }
  PrivateWindowServer& privateWindowServer() override { return inner_.privateWindowServer(); }
  ScreenCapture& screenCapture() override { return inner_.screenCapture(); }
  Workspace& workspace() override { return inner_.workspace(); }
  NotificationCenter& defaultCenter() override { return inner_.defaultCenter(); }
  NotificationCenter& distributedCenter() override { return inner_.distributedCenter(); }
  UserDefaults& userDefaults() override { return inner_.userDefaults(); }
  ApplicationPreferences& applicationPreferences() override { return inner_.applicationPreferences(); }
  LoginItems& loginItems() override { return inner_.loginItems(); }
  Screens& screens() override { return inner_.screens(); }
  Events& events() override { return inner_.events(); }

 private:
  class ReportingAccessibility;

  Platform& inner_;
  std::unique_ptr<ReportingAccessibility> accessibility_;
};

}  // namespace lumora::platform::sim
