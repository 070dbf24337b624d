#include "mappack/UopHash.h"

namespace {

quint32 Rot(quint32 x, int k) {
    return (x << k) | (x >> (32 - k));
}

void Mix(quint32& a, quint32& b, quint32& c) {
    a -= c, a ^= Rot(c, 4), c += b;
    b -= a, b ^= Rot(a, 6), a += c;
    c -= b, c ^= Rot(b, 8), b += a;
    a -= c, a ^= Rot(c, 16), c += b;
    b -= a, b ^= Rot(a, 19), a += c;
    c -= b, c ^= Rot(b, 4), b += a;
}

void Final(quint32& a, quint32& b, quint32& c) {
    c ^= b, c -= Rot(b, 14);
    a ^= c, a -= Rot(c, 11);
    b ^= a, b -= Rot(a, 25);
    c ^= b, c -= Rot(b, 16);
    a ^= c, a -= Rot(c, 4);
    b ^= a, b -= Rot(a, 14);
    c ^= b, c -= Rot(b, 24);
}

// Up to four bytes from p as a little-endian word, missing bytes zero.
quint32 Word(const uchar* p, qsizetype count) {
    quint32 word = 0;
    for (qsizetype i = 0; i < count && i < 4; ++i)
        word |= quint32(p[i]) << (8 * i);
    return word;
}

} // namespace

void HashLittle2(const QByteArray& key, quint32& primary, quint32& secondary) {
    const uchar* p = reinterpret_cast<const uchar*>(key.constData());
    qsizetype length = key.size();
    quint32 a = 0xdeadbeef + quint32(length);
    quint32 b = a;
    quint32 c = a;
    while (length > 12) {
        a += Word(p, 4), b += Word(p + 4, 4), c += Word(p + 8, 4);
        Mix(a, b, c);
        p += 12, length -= 12;
    }
    if (length > 0) {
        a += Word(p, length);
        b += length > 4 ? Word(p + 4, length - 4) : 0;
        c += length > 8 ? Word(p + 8, length - 8) : 0;
        Final(a, b, c);
    }
    primary = c;
    secondary = b;
}

quint64 UopHash(const QByteArray& name) {
    quint32 primary = 0;
    quint32 secondary = 0;
    HashLittle2(name, primary, secondary);
    return (quint64(primary) << 32) | secondary;
}
