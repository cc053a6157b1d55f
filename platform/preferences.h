#pragma once

#include <optional>
#include <string>
#include <vector>

#include "platform/value.h"

namespace lumora::platform {

// The standard user defaults of this application: typed values under string keys.
class UserDefaults {
 public:
  virtual ~UserDefaults() = default;
  virtual Value object(const std::string& key) = 0;  // absent when unset
  virtual void set(const std::string& key, const Value& value) = 0;
  virtual void remove(const std::string& key) = 0;
  virtual std::vector<std::string> keys() = 0;

  // The value under `key` read as a Boolean; none when it holds anything else. As with the
  // platform's own defaults, the numbers 0 and 1 read as false and true (a file edited by hand or a
  // value written by a script often holds them).
  std::optional<bool> boolean(const std::string& key) {
    const Value value = object(key);
    if (const auto flag = value.boolean()) return flag;
    const auto number = value.number();
    if (!number) return std::nullopt;
    const double n = number->toDouble();
    if (n == 0 || n == 1) return n == 1;
    return std::nullopt;
  }
};

// Preferences of other applications' domains ("GloballyEnabled" of "com.apple.WindowManager").
class ApplicationPreferences {
 public:
  virtual ~ApplicationPreferences() = default;
  virtual Value copyAppValue(const std::string& key, const std::string& domain) = 0;
};

enum class LoginItemStatus { notRegistered, enabled, requiresApproval, notFound };

// Registration of this application as a login item. Failures carry the platform's message.
class LoginItems {
 public:
  virtual ~LoginItems() = default;
  virtual LoginItemStatus status() = 0;
  // Empty on success, else the error text.
  virtual std::optional<std::string> registerItem() = 0;
  virtual std::optional<std::string> unregisterItem() = 0;
};

}  // namespace lumora::platform
