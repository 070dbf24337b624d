#pragma once
#include <QByteArray>

// The 64-bit name hash of entries in the game's packaged files: Bob Jenkins' lookup3 hashlittle2
// with both seeds 0, primary result in the high half and secondary in the low half.
quint64 UopHash(const QByteArray& name);
// The two 32-bit results of hashlittle2 with both seeds 0: primary, then secondary.
void HashLittle2(const QByteArray& key, quint32& primary, quint32& secondary);
