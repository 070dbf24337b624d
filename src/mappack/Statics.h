#pragma once
#include "mappack/GameFile.h"
#include "mappack/MapBlocks.h"

// staidxN.mul and staticsN.mul: per map block (same order as the map) a 12-byte index entry
// (offset into staticsN.mul or 0xFFFFFFFF for none, length in bytes, an unused word) and, at that
// offset, 7-byte items: 16-bit item id, x and y inside the block (0-7), signed 8-bit height, and a
// 16-bit word that is not used.
class Statics {
public:
    static constexpr int kItemBytes = 7;

    // Opens both files and checks every index entry of a map of `size` (the first columns of a
    // wider one) and every item it points to, so that Items() needs no checks later.
    bool Open(const QString& indexPath, const QString& dataPath, BlockSize size, QString& message);

    // The items of block (bx, by): `count` items of kItemBytes bytes each.
    const uchar* Items(int bx, int by, int& count) const;

private:
    GameFile m_index;
    GameFile m_data;
    int m_rows = 0;
};
