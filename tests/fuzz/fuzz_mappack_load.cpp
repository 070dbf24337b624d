#include "common/ProfileStore.h"
#include "map/MapPack.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtEndian>

// The smallest step's bitmap as the map windows open and read it. Input: a flags byte (bit 0:
// pad the file with zeros to the size a valid step has, so that short inputs reach the rows;
// bit 1: cut the file short to the length in the next two bytes, times 8, while it is open),
// those two bytes, the view's origin as two signed 16-bit numbers, then the file.
// However the file is damaged, reading it never crashes, and a file cut short below what its
// rows need is refused when it is opened again.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static QTemporaryDir dir;
    static ProfileStore profile(dir.filePath("Vantor.ini")); // the pack's names point beside it
    constexpr int kStep = 3;
    constexpr qint64 kValidSize = 14 + 40 + 256 * 4 + 768 * 512;
    if (size < 7)
        return 0;
    const bool pad = data[0] & 1;
    const bool cut = data[0] & 2;
    const qint64 cutTo = qint64(qFromLittleEndian<quint16>(data + 1)) * 8;
    const QPoint origin(qFromLittleEndian<qint16>(data + 3), qFromLittleEndian<qint16>(data + 5));
    const qint64 written = qint64(size) - 7;
    QFile file(dir.filePath("vellum8.bmp"));
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) ||
        file.write(reinterpret_cast<const char*>(data) + 7, written) != written ||
        (pad && written < kValidSize && !file.resize(kValidSize))) // zeros, without writing them
        qFatal("cannot write the map file");
    const qint64 fileSize = file.size();
    file.close();

    MapPack pack(profile);
    QString message;
    if (pack.Open(kStep, message) != MapPack::OpenResult::Opened)
        return 0;
    QImage view(64, 48, QImage::Format_RGB32);
    if (!pack.Extract(kStep, origin, view))
        std::abort(); // the file was whole when it was opened
    if (cut && cutTo < fileSize) {
        if (!file.resize(cutTo))
            qFatal("cannot cut the map file");
        pack.Extract(kStep, origin, view);
        if (pack.Open(kStep, message) == MapPack::OpenResult::Opened && cutTo < 768 * 512)
            std::abort();
    }
    return 0;
}
