#include "mappack/MapBlocks.h"
#include "mappack/RadarColours.h"
#include "mappack/Statics.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

namespace {

QString Write(const QString& path, QByteArrayView bytes) {
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) ||
        file.write(bytes.data(), bytes.size()) != bytes.size())
        qFatal("cannot write %s", qPrintable(path));
    return path;
}

// Reads every byte of a block, so that the sanitizer sees a block that lies outside the file.
int Touch(const uchar* bytes, qsizetype size) {
    int sum = 0;
    for (qsizetype i = 0; i < size; ++i)
        sum += bytes[i];
    return sum;
}

// A small facet, so that short inputs can hold a whole map; the statics keep a full facet's rows.
constexpr BlockSize kMapSize{2, 4};
constexpr int kStaticsRows = 512;

} // namespace

// The game files the map pack maker reads, through its own readers. The first byte picks the
// file: 0 the classic map0.mul, 1 the packaged map0LegacyMUL.uop, 2 radarcol.mul, 3 the statics
// (the second byte gives their block columns, 1 to 4, and the next two the size of staidx0.mul,
// little-endian; statics0.mul is the rest). The rest of the input is the file.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static QTemporaryDir dir;
    if (size < 1)
        return 0;
    const QByteArrayView rest(reinterpret_cast<const char*>(data) + 1, qsizetype(size) - 1);
    QString message;
    switch (data[0] % 4) {
    case 0:
    case 1: {
        MapBlocks blocks;
        const bool packaged = data[0] % 4 == 1;
        const QString path = Write(dir.filePath(packaged ? "map0LegacyMUL.uop" : "map0.mul"), rest);
        const bool opened =
            packaged ? blocks.OpenUop(path, kMapSize, message) : blocks.OpenMul(path, kMapSize, message);
        if (opened != message.isEmpty())
            std::abort(); // a refusal always says why
        if (opened) {
            Touch(blocks.Block(0, 0), kBlockBytes);
            Touch(blocks.Block(kMapSize.columns - 1, kMapSize.rows - 1), kBlockBytes);
        }
        break;
    }
    case 2: {
        RadarColours colours;
        if (colours.Open(Write(dir.filePath("radarcol.mul"), rest), message))
            (void)(colours.Land(0x3FFF) + colours.Item(0xFFFF));
        break;
    }
    case 3: {
        if (rest.size() < 3)
            return 0;
        const int columns = 1 + uchar(rest[0]) % 4;
        const qsizetype indexBytes = qMin(rest.size() - 3, qsizetype(uchar(rest[1]) | uchar(rest[2]) << 8));
        const QString index = Write(dir.filePath("staidx0.mul"), rest.sliced(3, indexBytes));
        const QString items = Write(dir.filePath("statics0.mul"), rest.sliced(3 + indexBytes));
        Statics statics;
        if (!statics.Open(index, items, {columns, kStaticsRows}, message))
            break;
        for (int bx = 0; bx < columns; ++bx)
            for (int by = 0; by < kStaticsRows; ++by) {
                int count = 0;
                const uchar* found = statics.Items(bx, by, count);
                if (count > 0)
                    Touch(found, qsizetype(count) * Statics::kItemBytes);
            }
        break;
    }
    }
    return 0;
}
