#pragma once

#include <string>

#include <QPainter>
#include <QRectF>

#include "platform/image.h"

namespace lumora::app {

// Draws an application's icon into `frame`: the bundle's own picture when it has one, otherwise a
// rounded square in a colour of its own (the same for a bundle identifier on every run) bearing
// the first letter of the name.
void paintApplicationIcon(QPainter& painter, const QRectF& frame, const std::string& bundleID,
                          const std::string& name, const platform::Image& ownIcon);

}  // namespace lumora::app
