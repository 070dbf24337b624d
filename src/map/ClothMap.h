#pragma once
#include <QImage>

// The built-in cloth map (638 x 628, 8 bits, 256 colours) expanded once into 32-bit pixels.
const QImage& ClothMapImage();
