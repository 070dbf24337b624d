#include "image/BitmapRle.h"

#include "image/Bitmap.h"

#include <algorithm>

namespace {

// Escape codes that follow a zero count.
enum : uchar { kEndOfLine = 0, kEndOfBitmap = 1, kDelta = 2 };

class RleRows {
public:
    explicit RleRows(Bitmap& picture) : picture(picture), width(picture.Width()) {}

    // Sets the next pixel of the current row; pixels past its end are dropped.
    void Put(uchar index) {
        if (x >= width)
            return;
        uchar* row = picture.Row(y);
        if (picture.BitsPerPixel() == 8) {
            row[x] = index;
        } else {
            uchar& pair = row[x / 2]; // the left pixel is the high nibble
            pair = x % 2 == 0 ? uchar((pair & 0x0F) | index << 4) : uchar((pair & 0xF0) | (index & 0x0F));
        }
        ++x;
    }
    bool RowFull() const { return x >= width; }
    void NextLine() {
        x = 0;
        ++y;
    }
    void Move(int right, int up) {
        x = std::min(x + right, width);
        y += up;
    }
    bool Inside() const { return y < picture.Height(); }

private:
    Bitmap& picture;
    const int width;
    int x = 0;
    int y = 0; // bottom row first, as stored
};

} // namespace

void DecodeRle(QByteArrayView stream, Bitmap& picture) {
    const auto* bytes = reinterpret_cast<const uchar*>(stream.data());
    const qsizetype size = stream.size();
    const bool fourBit = picture.BitsPerPixel() == 4;
    // Pixel k of a run stored in `data`: whole bytes, or in 4-bit pictures alternating nibbles.
    const auto pixel = [fourBit](const uchar* data, int k) -> uchar {
        if (!fourBit)
            return data[k];
        return k % 2 == 0 ? data[k / 2] >> 4 : data[k / 2] & 0x0F;
    };

    RleRows rows(picture);
    qsizetype at = 0;
    while (rows.Inside() && size - at >= 2) {
        const int count = bytes[at];
        const uchar code = bytes[at + 1];
        at += 2;
        if (count > 0) { // a run of `count` pixels from the code byte
            for (int k = 0; k < count && !rows.RowFull(); ++k)
                rows.Put(pixel(&code, fourBit ? k % 2 : 0));
        } else if (code == kEndOfLine) {
            rows.NextLine();
        } else if (code == kEndOfBitmap) {
            return;
        } else if (code == kDelta) {
            if (size - at < 2)
                return;
            rows.Move(bytes[at], bytes[at + 1]);
            at += 2;
        } else { // `code` literal pixels, padded to a whole number of 16-bit words
            const qsizetype dataBytes = fourBit ? (code + 1) / 2 : code;
            for (int k = 0; k < code; ++k) {
                if (at + (fourBit ? k / 2 : k) >= size)
                    return;
                rows.Put(pixel(bytes + at, k));
            }
            at += dataBytes + dataBytes % 2;
        }
    }
}
