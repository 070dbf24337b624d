#include "image/Bitmap.h"
#include "image/JpegReader.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    Bitmap picture;
    if (ReadJpeg(QByteArray::fromRawData(reinterpret_cast<const char*>(data), qsizetype(size)), picture))
        picture.ToQImage();
    return 0;
}
