#include "image/Bitmap.h"
#include "image/JpegReader.h"

// Pictures of up to a million pixels go through the same decoding as larger ones; a few hundred
// bytes can declare 64 million, whose colour quantisation takes seconds and would leave the
// fuzzer no time for anything else.
constexpr qint64 kFuzzedPixels = 1 << 20;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    Bitmap picture;
    if (ReadJpeg(QByteArray::fromRawData(reinterpret_cast<const char*>(data), qsizetype(size)), picture,
                 kFuzzedPixels))
        picture.ToQImage();
    return 0;
}
