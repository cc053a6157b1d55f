#pragma once

#include <vector>

#include "runtime/subject.h"
#include "runtime/subscription.h"

namespace vitrail::testing {

// Keeps every value a subject sends, in order, while it lives.
template <class T>
class Recorder {
 public:
  explicit Recorder(lumora::runtime::Subject<T>& subject)
      : subscription_(subject.subscribe([this](const T& value) { values_.push_back(value); })) {}
  Recorder(const Recorder&) = delete;
  Recorder& operator=(const Recorder&) = delete;

  const std::vector<T>& values() const { return values_; }
  void clear() { values_.clear(); }

 private:
  std::vector<T> values_;
  lumora::runtime::Subscription subscription_;
};

}  // namespace vitrail::testing
