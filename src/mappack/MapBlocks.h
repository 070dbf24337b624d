#pragma once
#include "mappack/GameFile.h"

#include <QByteArray>
#include <QList>
#include <memory>

// Layout of the game's land: blocks of 8 x 8 cells, stored column by column (all blocks of block
// column 0 from top to bottom, then column 1, ...). A block is a 4-byte header and 64 cells, row by
// row, each a 16-bit tile id and a signed 8-bit height.
constexpr int kBlockCells = 8;
constexpr int kBlockBytes = 4 + 64 * 3;
// The world the map windows show: 6144 x 4096 cells. Wider maps (newer clients' 7168) are cropped.
constexpr int kWorldWidth = 6144;
constexpr int kWorldHeight = 4096;
constexpr int kMapBlockRows = kWorldHeight / kBlockCells;
constexpr int kWorldBlockColumns = kWorldWidth / kBlockCells;

// The blocks of one map, from the classic map0.mul or from the chunks of its packaged form. Both
// end as a list of equal runs of whole blocks, so the renderer reads them the same way.
class MapBlocks {
public:
    // Block columns read: the world's once a map is open. A wider map is cropped; a narrower
    // one is refused as cut short.
    int BlockColumns() const { return m_columns; }
    // The kBlockBytes bytes of block (bx, by); 0 <= bx < BlockColumns(), 0 <= by < kMapBlockRows.
    const uchar* Block(int bx, int by) const {
        const qint64 index = qint64(bx) * kMapBlockRows + by;
        return m_chunks[index / m_blocksPerChunk] + (index % m_blocksPerChunk) * kBlockBytes;
    }

    // Classic map0.mul: the whole file is the block stream.
    bool OpenMul(const QString& path, QString& message);
    // The packaged form (map0LegacyMUL.uop): the block stream cut into entries named
    // "build/<file name in lower case>/00000000.dat", "…/00000001.dat", ...
    bool OpenUop(const QString& path, QString& message);

private:
    // Checks that the chunks hold the world's columns of whole blocks.
    bool SetChunks(QList<const uchar*> chunks, qint64 chunkBytes, qint64 lastChunkBytes, QString& message);

    GameFile m_file;
    QList<QByteArray> m_inflated; // chunks that were stored compressed
    QList<const uchar*> m_chunks;
    qint64 m_blocksPerChunk = 1;
    int m_columns = 0;
};
