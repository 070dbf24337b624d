#include "image/Bitmap.h"

#include <QBuffer>

// Reads the input as a bitmap file and as a packed bitmap, converting what is accepted as the views would.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    QBuffer file;
    file.setData(bytes);
    file.open(QIODevice::ReadOnly);
    Bitmap dib;
    QString message;
    if (dib.Read(file, message))
        dib.ToQImage();
    if (dib.Attach(bytes))
        dib.ToQImage();
    return 0;
}
