#include "mappack/Statics.h"

#include <QtEndian>

namespace {
constexpr qint64 kIndexEntryBytes = 12;
}

bool Statics::Open(const QString& indexPath, const QString& dataPath, BlockSize size, QString& message) {
    const qint64 blocks = size.Blocks();
    if (!m_index.Open(indexPath, message, blocks * kIndexEntryBytes) || !m_data.Open(dataPath, message))
        return false;
    m_rows = size.rows;
    if (m_index.Size() < blocks * kIndexEntryBytes) {
        message = QStringLiteral("%1 is truncated: %2 bytes, where the map's %3 blocks need %4.")
                      .arg(m_index.Name(), QString::number(m_index.Size()), QString::number(blocks),
                           QString::number(blocks * kIndexEntryBytes));
        return false;
    }
    for (qint64 block = 0; block < blocks; ++block) {
        const uchar* entry = m_index.Data() + block * kIndexEntryBytes;
        const quint32 offset = qFromLittleEndian<quint32>(entry);
        const quint32 length = qFromLittleEndian<quint32>(entry + 4);
        if (offset == 0xFFFFFFFF || length == 0 || length == 0xFFFFFFFF)
            continue;
        if (length % kItemBytes != 0 || qint64(offset) + length > m_data.Size()) {
            message = QStringLiteral("%1 is inconsistent with %2: block %3 lists %4 bytes at offset %5, "
                                     "but %2 has %6 bytes.")
                          .arg(m_index.Name(), m_data.Name(), QString::number(block), QString::number(length),
                               QString::number(offset), QString::number(m_data.Size()));
            return false;
        }
        for (qint64 at = offset; at < qint64(offset) + length; at += kItemBytes) {
            const uchar* item = m_data.Data() + at;
            if (item[2] >= kBlockCells || item[3] >= kBlockCells) {
                message = QStringLiteral("%1 is damaged: the item at offset %2 lies outside its block.")
                              .arg(m_data.Name(), QString::number(at));
                return false;
            }
        }
    }
    return true;
}

const uchar* Statics::Items(int bx, int by, int& count) const {
    const uchar* entry = m_index.Data() + (qint64(bx) * m_rows + by) * kIndexEntryBytes;
    const quint32 offset = qFromLittleEndian<quint32>(entry);
    const quint32 length = qFromLittleEndian<quint32>(entry + 4);
    if (offset == 0xFFFFFFFF || length == 0 || length == 0xFFFFFFFF) {
        count = 0;
        return nullptr;
    }
    count = int(length / kItemBytes);
    return m_data.Data() + offset;
}
