#pragma once
#include "common/Facets.h"
#include "mappack/GameFile.h"

#include <QByteArray>
#include <QList>
#include <memory>

// Layout of the game's land: blocks of 8 x 8 cells, stored column by column (all blocks of block
// column 0 from top to bottom, then column 1, ...). A block is a 4-byte header and 64 cells, row by
// row, each a 16-bit tile id and a signed 8-bit height.
constexpr int kBlockCells = 8;
constexpr int kBlockBytes = 4 + 64 * 3;

// A facet's size in blocks: its width and height in cells divided by kBlockCells.
struct BlockSize {
    int columns = 0;
    int rows = 0;

    qint64 Blocks() const { return qint64(columns) * rows; }
};

inline BlockSize FacetBlocks(int facet) {
    return {kFacets[facet].width / kBlockCells, kFacets[facet].height / kBlockCells};
}

// The blocks of one map (mapN), from the classic mapN.mul or from the chunks of its packaged form.
// Both end as a list of equal runs of whole blocks, so the renderer reads them the same way.
class MapBlocks {
public:
    // The facet's size once a map is open. A wider map (newer clients' 7168-wide Felucca and
    // Trammel) is cropped to it; a narrower one is refused as cut short.
    BlockSize Size() const { return m_size; }
    // The kBlockBytes bytes of block (bx, by); 0 <= bx < Size().columns, 0 <= by < Size().rows.
    const uchar* Block(int bx, int by) const {
        const qint64 index = qint64(bx) * m_size.rows + by;
        return m_chunks[index / m_blocksPerChunk] + (index % m_blocksPerChunk) * kBlockBytes;
    }

    // Classic mapN.mul: the whole file is the block stream, `size.rows` blocks per column.
    bool OpenMul(const QString& path, BlockSize size, QString& message);
    // The packaged form (mapNLegacyMUL.uop): the block stream cut into entries named
    // "build/<file name in lower case>/00000000.dat", "…/00000001.dat", ...
    bool OpenUop(const QString& path, BlockSize size, QString& message);

private:
    // Checks that the chunks hold the facet's columns of whole blocks.
    bool SetChunks(QList<const uchar*> chunks, qint64 chunkBytes, qint64 lastChunkBytes, BlockSize size,
                   QString& message);

    GameFile m_file;
    QList<QByteArray> m_inflated; // chunks that were stored compressed
    QList<const uchar*> m_chunks;
    qint64 m_blocksPerChunk = 1;
    BlockSize m_size;
};
