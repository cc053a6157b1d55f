#pragma once

#include <QWidget>

namespace lumora::app {

// The standard About panel's content: the application's symbol, name, version and copyright.
class AboutPanel final : public QWidget {
 public:
  static constexpr const char* kTitle = "About Lumora 2";

  explicit AboutPanel(QWidget* parent = nullptr);
};

}  // namespace lumora::app
