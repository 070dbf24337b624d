#pragma once
#include "image/BitmapInfo.h"
#include <QByteArray>

class Bitmap;

// Decodes a JPEG picture into an 8-bit bottom-up bitmap: colour pictures quantised to at
// most 128 colours with the decoder's colour map, greyscale ones with a 256-step grey ramp.
// A fatal decoder error fails the read and leaves `picture` empty; warnings do not (a picture
// whose data ends early is shown as far as it goes). A picture of more than `maxPixels` is
// refused.
bool ReadJpeg(const QByteArray& bytes, Bitmap& picture, qint64 maxPixels = kMaxBitmapPixels);
