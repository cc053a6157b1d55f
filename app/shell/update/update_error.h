#pragma once

#include <stdexcept>

namespace lumora::app {

// A failure of checking, downloading or installing an update. Its message is written for the
// person using the application: the update dialog shows it as it is.
class UpdateError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

}  // namespace lumora::app
