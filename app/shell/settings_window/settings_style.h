/*
 * Gathers the settings window's shared colours, pixel sizes and Qt style sheets in one place, so
 * the form, the toolbar and the controls all draw with the same values; the accent and granted
 * colours come from the onboarding step colours, so both screens match.
 */
#pragma once

#include <QColor>
#include <QString>

#include "app/shell/onboarding/step_colors.h"

// The settings window's light look: a grey window with grouped sections in lighter boxes, text
// at the platform's 13-point body size.
namespace lumora::app::settings_style {

// Inline variables, so every file that includes this header shares one object per constant.
inline const QColor kAccent = stepcolors::kAccent;
inline const QColor kGranted = stepcolors::kGranted;
inline const QColor kWarning{0xff, 0x95, 0x00};
inline const QColor kError{0xff, 0x3b, 0x30};
inline const QColor kIcon{0x4a, 0x4a, 0x4c};
inline const QColor kText{0x1d, 0x1d, 0x1f};
inline const QColor kWindowBackground{0xec, 0xec, 0xec};
inline const QColor kSectionBackground{0xf7, 0xf7, 0xf7};
inline const QColor kSectionBorder{0xd9, 0xd9, 0xd9};
inline const QColor kSeparator{0xe2, 0xe2, 0xe2};

inline constexpr int kBodyPixelSize = 13;
// The smaller size for error text, such as the launch-at-login failure line.
inline constexpr int kErrorPixelSize = 11;

inline const QString kButtonStyle = QStringLiteral(
    "QPushButton { background: white; color: #1d1d1f; border: 1px solid #c6c6c8; border-radius: 5px;"
    " padding: 3px 12px; }"
    "QPushButton:hover { background: #f7f7f7; }"
    "QPushButton:pressed { background: #e6e6e8; }");

// On focus the border grows from 1 to 2 pixels while the padding shrinks by 1, so each side keeps
// 1 + 1 = 2 pixels vertically and 1 + 4 = 5 horizontally and the text does not move.
inline const QString kFieldStyle = QStringLiteral(
    "QLineEdit { background: white; color: #1d1d1f; border: 1px solid #c6c6c8; border-radius: 4px;"
    " padding: 1px 4px; }"
    "QLineEdit:focus { border: 2px solid #7fb8ff; padding: 0 3px; }");

inline const QString kSliderStyle = QStringLiteral(
    "QSlider::groove:horizontal { height: 4px; background: #d4d4d6; border-radius: 2px; }"
    "QSlider::sub-page:horizontal { background: #0a84ff; border-radius: 2px; }"
    "QSlider::handle:horizontal { background: white; border: 1px solid #b8b8bc; width: 16px; height: 16px;"
    " margin: -7px 0; border-radius: 8px; }");

inline const QString kToolBarStyle = QStringLiteral(
    "QToolBar { background: #e3e3e3; border: none; border-bottom: 1px solid #cdcdcd; spacing: 2px;"
    " padding: 3px 8px; }"
    "QToolButton { color: #3a3a3c; border: none; border-radius: 6px; padding: 3px 6px; min-width: 62px; }"
    "QToolButton:hover { background: rgba(0, 0, 0, 0.05); }"
    "QToolButton:checked { background: rgba(0, 0, 0, 0.09); color: #0a64d8; }");

}  // namespace lumora::app::settings_style
