#pragma once

#include <QImage>

#include "platform/image.h"

namespace lumora::app {

// A platform image as a QImage of its own (the pixels are copied); null for a null or empty image
// or one whose pixel buffer does not match its size.
QImage toQImage(const platform::Image& image);
// A QImage over the image's own pixels, not a copy: it keeps the image alive while it, or a copy of
// it, lives. The pixels stay read-only (a write gives the QImage a copy of its own). Null as
// toQImage would be.
QImage sharedQImage(const platform::Image& image);
// A QImage as a platform image (straight, not premultiplied, alpha); null for a null QImage.
platform::Image fromQImage(const QImage& image);

// The image scaled smoothly to `pixels`, its proportions given up, read in place (a capture is
// megabytes; only the small result is made): a shrink averages an even grid of up to 4 × 4 samples
// of what each result pixel covers, a growth is the toolkit's smooth scaling. Null as toQImage
// would be, or for an empty size. Safe on any thread.
QImage scaledImage(const platform::Image& image, QSize pixels);

}  // namespace lumora::app
