#pragma once

#include <cstddef>
#include <functional>
#include <memory>

#include "platform/element.h"

namespace vitrail::testing {

// An element handle named by a number: two handles with the same number are the same element,
// as the platform's object equality would say of two references to one element.
class TestElementHandle final : public lumora::platform::ElementHandle {
 public:
  explicit TestElementHandle(int number) : number_(number) {}
  int number() const { return number_; }
  bool equals(const lumora::platform::ElementHandle& other) const override {
    const auto* same = dynamic_cast<const TestElementHandle*>(&other);
    return same && same->number_ == number_;
  }
  std::size_t hash() const override { return std::hash<int>{}(number_); }

 private:
  int number_;
};

// A fresh handle each call, so equal elements are never merely the same pointer.
inline lumora::platform::Element element(int number) {
  return lumora::platform::Element(std::make_shared<TestElementHandle>(number));
}

}  // namespace vitrail::testing
