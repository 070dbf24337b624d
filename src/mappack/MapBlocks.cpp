#include "mappack/MapBlocks.h"

#include "mappack/UopHash.h"

#include <QFileInfo>
#include <QHash>
#include <QSet>
#include <QtEndian>

namespace {

constexpr qint64 kUopHeaderBytes = 28;
constexpr qint64 kUopBlockHeaderBytes = 12;
constexpr qint64 kUopEntryBytes = 34;
// A real map entry holds 4096 blocks (784 KiB); a forged size must not make us allocate gigabytes.
constexpr quint32 kMaxUopChunkBytes = 64 * 1024 * 1024;

struct UopEntry {
    qint64 dataOffset = 0;
    quint32 headerBytes = 0;
    quint32 storedBytes = 0;
    quint32 fullBytes = 0;
    quint16 compression = 0;
};

bool ReadUopIndex(const GameFile& file, QHash<quint64, UopEntry>& entries, QString& message) {
    const uchar* data = file.Data();
    const qint64 size = file.Size();
    if (size < kUopHeaderBytes || qFromLittleEndian<quint32>(data) != 0x0050594D) {
        message = QStringLiteral("%1 is not a packaged game file (no MYP header).").arg(file.Name());
        return false;
    }
    QSet<quint64> visited;
    quint64 blockOffset = qFromLittleEndian<quint64>(data + 12);
    while (blockOffset != 0) {
        if (visited.contains(blockOffset) || blockOffset > quint64(size - kUopBlockHeaderBytes)) {
            message = QStringLiteral("%1 is damaged: its index points to offset %2, outside the file.")
                          .arg(file.Name(), QString::number(blockOffset));
            return false;
        }
        visited.insert(blockOffset);
        const uchar* block = data + blockOffset;
        const quint32 count = qFromLittleEndian<quint32>(block);
        if (qint64(count) > (size - qint64(blockOffset) - kUopBlockHeaderBytes) / kUopEntryBytes) {
            message = QStringLiteral("%1 is truncated: an index block of %2 entries runs past its end.")
                          .arg(file.Name(), QString::number(count));
            return false;
        }
        for (quint32 i = 0; i < count; ++i) {
            const uchar* e = block + kUopBlockHeaderBytes + qint64(i) * kUopEntryBytes;
            UopEntry entry;
            const quint64 offset = qFromLittleEndian<quint64>(e);
            if (offset == 0)
                continue; // unused slot
            entry.headerBytes = qFromLittleEndian<quint32>(e + 8);
            entry.storedBytes = qFromLittleEndian<quint32>(e + 12);
            entry.fullBytes = qFromLittleEndian<quint32>(e + 16);
            entry.compression = qFromLittleEndian<quint16>(e + 32);
            if (offset > quint64(size) ||
                quint64(size) - offset < quint64(entry.headerBytes) + entry.storedBytes) {
                message =
                    QStringLiteral("%1 is truncated: an entry's data runs past its end.").arg(file.Name());
                return false;
            }
            entry.dataOffset = qint64(offset) + entry.headerBytes;
            entries.insert(qFromLittleEndian<quint64>(e + 20), entry);
        }
        blockOffset = qFromLittleEndian<quint64>(block + 4);
    }
    return true;
}

} // namespace

bool MapBlocks::OpenMul(const QString& path, BlockSize size, QString& message) {
    // The facet's blocks come first; a wider map's further columns are not needed.
    if (!m_file.Open(path, message, size.Blocks() * kBlockBytes))
        return false;
    if (m_file.Size() % kBlockBytes != 0) {
        message = QStringLiteral("%1 is truncated: %2 bytes is not a whole number of %3-byte map blocks.")
                      .arg(m_file.Name(), QString::number(m_file.Size()), QString::number(kBlockBytes));
        return false;
    }
    return SetChunks({m_file.Data()}, m_file.Size(), m_file.Size(), size, message);
}

bool MapBlocks::OpenUop(const QString& path, BlockSize size, QString& message) {
    if (!m_file.Open(path, message))
        return false;
    QHash<quint64, UopEntry> entries;
    if (!ReadUopIndex(m_file, entries, message))
        return false;

    const QString folder = QFileInfo(path).completeBaseName().toLower();
    QList<const uchar*> chunks;
    qint64 chunkBytes = 0;
    qint64 lastBytes = 0;
    qint64 blocks = 0;
    for (int i = 0; blocks < size.Blocks(); ++i) {
        const QByteArray name = QStringLiteral("build/%1/%2.dat")
                                    .arg(folder, QStringLiteral("%1").arg(i, 8, 10, QLatin1Char('0')))
                                    .toUtf8();
        const auto found = entries.constFind(UopHash(name));
        if (found == entries.constEnd())
            break;
        const UopEntry& entry = *found;
        if (entry.fullBytes == 0 || entry.fullBytes > kMaxUopChunkBytes) {
            message = QStringLiteral("%1 is damaged: entry %2 claims %3 bytes.")
                          .arg(m_file.Name(), QString::number(i), QString::number(entry.fullBytes));
            return false;
        }
        const uchar* stored = m_file.Data() + entry.dataOffset;
        if (entry.compression == 0 && entry.storedBytes == entry.fullBytes) {
            chunks.append(stored);
        } else if (entry.compression == 1) {
            // qUncompress wants the expected size in front of the zlib stream, big-endian.
            QByteArray packed(4, Qt::Uninitialized);
            qToBigEndian<quint32>(entry.fullBytes, packed.data());
            packed.append(reinterpret_cast<const char*>(stored), entry.storedBytes);
            m_inflated.append(qUncompress(packed));
            if (m_inflated.last().size() != qsizetype(entry.fullBytes)) {
                message = QStringLiteral("%1 is damaged: entry %2 does not unpack.")
                              .arg(m_file.Name(), QString::number(i));
                return false;
            }
            chunks.append(reinterpret_cast<const uchar*>(m_inflated.last().constData()));
        } else {
            message = QStringLiteral("%1: entry %2 is stored in a way this program cannot read (%3).")
                          .arg(m_file.Name(), QString::number(i), QString::number(entry.compression));
            return false;
        }
        if (i == 0)
            chunkBytes = entry.fullBytes;
        if (lastBytes != 0 && lastBytes != chunkBytes) {
            message =
                QStringLiteral("%1 is inconsistent: its map entries differ in size.").arg(m_file.Name());
            return false;
        }
        lastBytes = entry.fullBytes;
        blocks += entry.fullBytes / kBlockBytes;
    }
    if (chunks.isEmpty()) {
        message = QStringLiteral("%1 holds no map entries.").arg(m_file.Name());
        return false;
    }
    return SetChunks(chunks, chunkBytes, lastBytes, size, message);
}

bool MapBlocks::SetChunks(QList<const uchar*> chunks, qint64 chunkBytes, qint64 lastChunkBytes, BlockSize size,
                          QString& message) {
    const qint64 blocks = (chunks.size() - 1) * (chunkBytes / kBlockBytes) + lastChunkBytes / kBlockBytes;
    // Past the cropped width a partial column no longer matters.
    const bool wholeColumns = blocks % size.rows == 0 || blocks >= size.Blocks();
    if (chunkBytes == 0 || chunkBytes % kBlockBytes != 0 || lastChunkBytes % kBlockBytes != 0 ||
        lastChunkBytes > chunkBytes || !wholeColumns) {
        message = QStringLiteral("%1 is truncated or inconsistent: it does not hold whole columns of %2 "
                                 "map blocks.")
                      .arg(m_file.Name(), QString::number(size.rows));
        return false;
    }
    // A map narrower than its facet is cut short: it would leave the rest of the facet black.
    if (blocks < size.Blocks()) {
        message = QStringLiteral("%1 is cut short: it holds %2 of the facet's %3 columns of map blocks.")
                      .arg(m_file.Name(), QString::number(blocks / size.rows), QString::number(size.columns));
        return false;
    }
    m_chunks = std::move(chunks);
    m_blocksPerChunk = chunkBytes / kBlockBytes;
    m_size = size;
    return true;
}
