#pragma once

#include <QImage>

#include "platform/image.h"

namespace lumora::app {

// A platform image as a QImage of its own (the pixels are copied); null for a null or empty image
// or one whose pixel buffer does not match its size.
QImage toQImage(const platform::Image& image);

}  // namespace lumora::app
