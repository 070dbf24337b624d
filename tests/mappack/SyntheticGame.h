/*
 * Builds the files of a made-up game world so that the map pack tests can run without a real game.
 * A SyntheticWorld holds the world's size, callbacks that give the land of each cell and the
 * statics of each block, and a radar colour table. Block turns one block's land into a 196-byte
 * record. WriteMapMul and WriteMapUop both emit these records column by column: every row of block
 * column 0, then every row of column 1, and so on. WriteStatics adds the index and item files,
 * WriteRadar adds the colour table, and WriteMap and WriteGame combine them into a game folder.
 */
#pragma once
// Writes game files for a synthetic world in the classic and the packaged form, for the map pack
// tests and benchmark.
#include "mappack/MapBlocks.h"
#include "mappack/UopHash.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QList>
#include <QtEndian>
#include <functional>
#include <vector>

// One land cell: its tile number, which indexes the radar table directly, and its signed height.
struct LandCell {
    quint16 tile = 0;
    qint8 z = 0;
};

// x and y inside the block (0-7).
struct StaticItem {
    // Item ids index the radar table from 0x4000 on, so id 0x10 takes entry 0x4010.
    quint16 id = 0;
    quint8 x = 0;
    quint8 y = 0;
    qint8 z = 0;
};

// The land callback must be set before any write. The statics callback may be left empty, and
// WriteStatics then writes no items.
struct SyntheticWorld {
    BlockSize size = FacetBlocks(0);
    std::function<LandCell(int x, int y)> land;
    std::function<QList<StaticItem>(int bx, int by)> statics; // none when empty
    // Radar colours: land tiles take entries below 0x4000 and item ids follow from 0x4000, 0x4100
    // entries in all, each 0 until set.
    std::vector<quint16> radar = std::vector<quint16>(0x4000 + 0x100, 0);

    // The 196 bytes of block (bx, by).
    QByteArray Block(int bx, int by) const {
        // The buffer starts zeroed, so the four bytes in front of the cells stay zero. The cells
        // follow at three bytes each: 4 + kBlockCells * kBlockCells * 3 bytes.
        QByteArray bytes(kBlockBytes, '\0');
        uchar* p = reinterpret_cast<uchar*>(bytes.data()) + 4;
        // Cells go row by row, x fastest. Cell (cx, cy) of block (bx, by) is world cell (bx *
        // kBlockCells + cx, by * kBlockCells + cy); for example, cell (4, 4) of block (1, 2) is
        // world cell (12, 20).
        for (int cy = 0; cy < kBlockCells; ++cy)
            for (int cx = 0; cx < kBlockCells; ++cx, p += 3) {
                const LandCell cell = land(bx * kBlockCells + cx, by * kBlockCells + cy);
                // The tile goes little-endian into the first two bytes and the height as a signed
                // byte into the third.
                qToLittleEndian<quint16>(cell.tile, p);
                p[2] = uchar(cell.z);
            }
        return bytes;
    }
};

inline bool WriteFile(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

// mapN.mul, written block column by block column so that a full-size world needs little memory.
inline bool WriteMapMul(const QString& path, const SyntheticWorld& world) {
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    // Block columns are the outer loop and rows the inner one, so block (bx, by) becomes record bx
    // * rows + by, and only one column's records are in memory at a time.
    for (int bx = 0; bx < world.size.columns; ++bx) {
        QByteArray column;
        for (int by = 0; by < world.size.rows; ++by)
            column += world.Block(bx, by);
        // A short write stops the run and leaves a partial file behind.
        if (file.write(column) != column.size())
            return false;
    }
    return true;
}

// mapNLegacyMUL.uop: the block stream in entries of `blocksPerEntry` blocks, one index block,
// entries from `compressFrom` on stored zlib-compressed.
inline bool WriteMapUop(const QString& path, const SyntheticWorld& world, int map, int blocksPerEntry,
                        int compressFrom = INT_MAX) {
    // Unlike the classic writer, this one builds the whole block stream in memory, because entries
    // are cut across column boundaries.
    QByteArray stream;
    for (int bx = 0; bx < world.size.columns; ++bx)
        for (int by = 0; by < world.size.rows; ++by)
            stream += world.Block(bx, by);
    QList<QByteArray> entries;
    // Cuts the stream into pieces of blocksPerEntry records, and the last piece is shorter when
    // the count does not divide evenly. For example, 769 * 512 blocks at 4096 per entry give 96
    // full entries and a 97th of 512 blocks.
    for (qsizetype at = 0; at < stream.size(); at += qsizetype(blocksPerEntry) * kBlockBytes)
        entries.append(stream.mid(at, qsizetype(blocksPerEntry) * kBlockBytes));

    constexpr int kHeaderBytes = 40;
    constexpr int kEntryHeaderBytes = 12; // what precedes each entry's data; unused by readers
    QByteArray file(kHeaderBytes, '\0');
    uchar* h = reinterpret_cast<uchar*>(file.data());
    qToLittleEndian<quint32>(0x0050594D, h); // "MYP\0"
    qToLittleEndian<quint32>(5, h + 4);
    qToLittleEndian<quint32>(0xFD23EC43, h + 8);
    // The header points at the first index block, which sits right after the 40 header bytes.
    qToLittleEndian<quint64>(kHeaderBytes, h + 12);
    // The entry count is written twice, at bytes 20 and 24.
    qToLittleEndian<quint32>(quint32(entries.size()), h + 20);
    qToLittleEndian<quint32>(quint32(entries.size()), h + 24);

    // One index block: a 12-byte head whose first four bytes hold the entry count, the rest left
    // zero, then 34 bytes per entry.
    QByteArray index(12 + entries.size() * 34, '\0');
    qToLittleEndian<quint32>(quint32(entries.size()), index.data());
    // Entry data starts after the header and the index block, in entry order.
    qint64 dataAt = kHeaderBytes + index.size();
    QByteArray data;
    for (int i = 0; i < entries.size(); ++i) {
        const bool compress = i >= compressFrom;
        // qCompress puts the size in front of the zlib stream; the file holds the stream alone.
        const QByteArray stored = compress ? qCompress(entries[i]).mid(4) : entries[i];
        uchar* e = reinterpret_cast<uchar*>(index.data()) + 12 + i * 34;
        // Each entry record holds the offset of the entry's 12-byte head at 0, the head length at
        // 8, the stored size at 12, the unpacked size at 16, the name hash at 20 and the storage
        // flag at 32 (1 for zlib, 0 for raw). Bytes 28 to 31 stay zero.
        qToLittleEndian<quint64>(quint64(dataAt), e);
        qToLittleEndian<quint32>(kEntryHeaderBytes, e + 8);
        qToLittleEndian<quint32>(quint32(stored.size()), e + 12);
        qToLittleEndian<quint32>(quint32(entries[i].size()), e + 16);
        // Names number the pieces from zero with eight digits, e.g. entry 5 of map 0 is
        // build/map0legacymul/00000005.dat, so the hash ties each entry to its place in the
        // stream.
        const QByteArray name =
            QStringLiteral("build/map%1legacymul/%2.dat").arg(map).arg(i, 8, 10, QLatin1Char('0')).toUtf8();
        qToLittleEndian<quint64>(UopHash(name), e + 20);
        qToLittleEndian<quint16>(compress ? 1 : 0, e + 32);
        // The 12 zero head bytes go in front of each entry's data, and dataAt moves past both so
        // that the next offset lands on the next head.
        data += QByteArray(kEntryHeaderBytes, '\0') + stored;
        dataAt += kEntryHeaderBytes + stored.size();
    }
    return WriteFile(path, file + index + data);
}

// staidxN.mul and staticsN.mul, streamed like the map.
inline bool WriteStatics(const QString& dir, const SyntheticWorld& world, int map = 0) {
    QFile index(QDir(dir).filePath(QStringLiteral("staidx%1.mul").arg(map)));
    QFile data(QDir(dir).filePath(QStringLiteral("statics%1.mul").arg(map)));
    if (!index.open(QIODevice::WriteOnly) || !data.open(QIODevice::WriteOnly))
        return false;
    // A running byte offset into staticsN.mul across all columns, kept in step with the order in
    // which item data is appended.
    quint32 offset = 0;
    for (int bx = 0; bx < world.size.columns; ++bx) {
        QByteArray indexColumn(world.size.rows * 12, '\0');
        QByteArray dataColumn;
        for (int by = 0; by < world.size.rows; ++by) {
            const QList<StaticItem> items = world.statics ? world.statics(bx, by) : QList<StaticItem>();
            uchar* entry = reinterpret_cast<uchar*>(indexColumn.data()) + by * 12;
            // Each index entry holds an offset, a byte length (7 per item) and four zero bytes. A
            // block without items gets offset 0xFFFFFFFF and length 0, and the running offset does
            // not move.
            qToLittleEndian<quint32>(items.isEmpty() ? 0xFFFFFFFF : offset, entry);
            qToLittleEndian<quint32>(quint32(items.size() * 7), entry + 4);
            for (const StaticItem& item : items) {
                // Each item record holds the id (little-endian), x, y, signed z, then two zero
                // bytes.
                uchar bytes[7] = {0, 0, item.x, item.y, uchar(item.z), 0, 0};
                qToLittleEndian<quint16>(item.id, bytes);
                dataColumn.append(reinterpret_cast<const char*>(bytes), 7);
            }
            offset += quint32(items.size() * 7);
        }
        // Both files get one column at a time, so a failure leaves both partial.
        if (index.write(indexColumn) != indexColumn.size() || data.write(dataColumn) != dataColumn.size())
            return false;
    }
    return true;
}

inline bool WriteRadar(const QString& dir, const SyntheticWorld& world) {
    // Two little-endian bytes per colour, in table order.
    QByteArray bytes(qsizetype(world.radar.size()) * 2, '\0');
    for (size_t i = 0; i < world.radar.size(); ++i)
        qToLittleEndian<quint16>(world.radar[i], bytes.data() + 2 * i);
    return WriteFile(QDir(dir).filePath(QStringLiteral("radarcol.mul")), bytes);
}

enum class MapForm { Classic, Packaged };

// Map `map` of the world and its statics in `dir`.
inline bool WriteMap(const QString& dir, const SyntheticWorld& world, MapForm form, int map = 0) {
    // The packaged form uses one and a half block columns per entry, so every other entry boundary
    // falls inside a column. It stores entry 0 raw and every later entry compressed. Statics are
    // written as classic files in both forms.
    const bool written =
        form == MapForm::Classic
            ? WriteMapMul(QDir(dir).filePath(QStringLiteral("map%1.mul").arg(map)), world)
            : WriteMapUop(QDir(dir).filePath(QStringLiteral("map%1LegacyMUL.uop").arg(map)), world, map,
                          world.size.rows * 3 / 2, 1);
    return written && WriteStatics(dir, world, map);
}

// Every file of a game that holds the world as map0 in `dir`.
inline bool WriteGame(const QString& dir, const SyntheticWorld& world, MapForm form) {
    // Writes map0, its statics and radarcol.mul, stopping at the first file that fails to write.
    return WriteMap(dir, world, form) && WriteRadar(dir, world);
}
