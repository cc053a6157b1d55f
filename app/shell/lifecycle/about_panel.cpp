#include "app/shell/lifecycle/about_panel.h"

#include <QLabel>
#include <QVBoxLayout>

#include "app/shell/onboarding/symbol_view.h"

namespace lumora::app {

namespace {

constexpr int kSymbolSize = 64;
constexpr int kWidth = 280;

// Each label gets its own copies of the font and palette, so the size, weight and text colour
// apply only to that label. The label has no parent until the layout adopts it.
QLabel* centredLabel(const QString& text, int pointSize, QFont::Weight weight, const QColor& color) {
  auto* label = new QLabel(text);
  QFont font = label->font();
  font.setPointSize(pointSize);
  font.setWeight(weight);
  label->setFont(font);
  label->setAlignment(Qt::AlignHCenter);
  QPalette palette = label->palette();
  palette.setColor(QPalette::WindowText, color);
  label->setPalette(palette);
  return label;
}

}  // namespace

AboutPanel::AboutPanel(QWidget* parent) : QWidget(parent) {
  // Without auto-fill, the Window colour set in the palette below would not be painted behind the
  // content.
  setAutoFillBackground(true);
  QPalette palette = this->palette();
  palette.setColor(QPalette::Window, QColor(236, 236, 236));
  setPalette(palette);

  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(20, 24, 20, 20);
  layout->setSpacing(6);
  auto* symbol = new SymbolView(Symbol::dockRectangle, QColor(10, 132, 255), kSymbolSize);
  layout->addWidget(symbol, 0, Qt::AlignHCenter);
  layout->addSpacing(8);
  layout->addWidget(centredLabel("Lumora 2", 14, QFont::Bold, QColor(20, 20, 20)));
  layout->addWidget(centredLabel(QStringLiteral("Version %1").arg(LUMORA_VERSION), 10, QFont::Normal, QColor(90, 90, 90)));
  layout->addSpacing(8);
  layout->addWidget(centredLabel(QStringLiteral("© 2026 Brightwell Software"), 9, QFont::Normal, QColor(120, 120, 120)));
  // The height comes from the layout's size hint after every widget is added, so the panel is
  // exactly as tall as its content at width 280.
  setFixedSize(kWidth, layout->sizeHint().height());
}

}  // namespace lumora::app
