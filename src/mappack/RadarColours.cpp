#include "mappack/RadarColours.h"

#include "mappack/GameFile.h"

#include <QtEndian>

namespace {
// Item ids are 16 bits wide: nothing past this entry can be looked up.
constexpr qint64 kMaxEntries = RadarColours::kLandTiles + 0x10000;
} // namespace

bool RadarColours::Open(const QString& path, QString& message) {
    GameFile file;
    if (!file.Open(path, message, 2 * kMaxEntries))
        return false;
    if (file.Size() < 2 * kLandTiles || file.Size() % 2 != 0) {
        message = QStringLiteral("%1 is truncated: %2 bytes, where the land colours alone need %3.")
                      .arg(file.Name(), QString::number(file.Size()), QString::number(2 * kLandTiles));
        return false;
    }
    m_colours.resize(size_t(qMin(file.Size() / 2, kMaxEntries)));
    for (size_t i = 0; i < m_colours.size(); ++i)
        m_colours[i] = qFromLittleEndian<quint16>(file.Data() + 2 * i) & 0x7FFF;
    return true;
}
