#pragma once
#include <QByteArrayView>

class Bitmap;

// Decodes an 8-bit or 4-bit run-length stream into the zeroed rows of `picture`, which has the
// stream's size and depth. Runs past the end of a row are cut there; the stream ends at its
// end-of-bitmap mark, at its last whole command, or past the top row. Pixels it never reaches
// (skipped by a delta, or after an early end) keep colour 0.
void DecodeRle(QByteArrayView stream, Bitmap& picture);
