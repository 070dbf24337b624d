/*
 * Tests the map pack maker from end to end. Each test writes a synthetic game folder through
 * SyntheticGame.h, runs MakeMapPack into a temporary output folder and checks the resulting 8-bit
 * indexed bitmaps pixel by pixel, byte by byte, or against the program's own bitmap and pack
 * readers. TestWorld supplies one full-width facet with known colours, heights and statics;
 * FacetWorld supplies one flat, single-colour world per map for the cases with several facets. The
 * failure tests damage or truncate one game file, or cancel through the progress callback, then
 * require the named message and an output folder left as it was.
 */
#include "SyntheticGame.h"
#include "common/Facets.h"
#include "common/ProfileStore.h"
#include "image/Bitmap.h"
#include "image/BitmapFile.h"
#include "map/MapPack.h"
#include "mappack/GameFolders.h"
#include "mappack/MapPackMaker.h"
#include "mappack/Palette.h"
#include "mappack/UopHash.h"

#include <QImage>
#include <QTemporaryDir>
#include <QtTest>
#include <algorithm>

namespace {

// Radar colours of the test world (15-bit).
constexpr quint16 kGrass = 0x0200;  // land tile 1
constexpr quint16 kWater = 0x0010;  // land tile 2
constexpr quint16 kRock = 0x4210;   // land tile 3
constexpr quint16 kTree = 0x0100;   // item 0x10
constexpr quint16 kRoof = 0x7C00;   // item 0x11
constexpr quint16 kWindow = 0x03FF; // item 0x12

// A world of the full width: water along the left edge, a rock square, grass
// elsewhere, a ramp rising to the right at rows 100-107, and statics in block (1, 2) and (2, 2).
SyntheticWorld TestWorld() {
    SyntheticWorld world;
    // The default is tile 1 at height 0. x below 4 is water on every row, so pixel (1, 3000) is
    // water, and the rock square covers x 20-23, y 40-43.
    world.land = [](int x, int y) {
        LandCell cell{1, 0};
        if (x < 4)
            cell.tile = 2;
        if (x >= 20 && x < 24 && y >= 40 && y < 44)
            cell.tile = 3;
        // At x = 20 the height is (20 - 8) * 2 = 24, the cell on row 103 that shadingFollowsSlopes
        // samples.
        if (y >= 100 && y < 108 && x >= 8)
            cell.z = qint8((x - 8) * 2); // rises 2 per cell: lit from the upper left
        if (y >= 200 && y < 208 && x >= 8)
            cell.z = qint8(-(x - 8) * 2); // falls: in shadow
        return cell;
    };
    world.statics = [](int bx, int by) -> QList<StaticItem> {
        // Block (1, 2) starts at cell (8, 16). Three items at (4, 4) share cell (12, 20), where
        // the roof at z 10 is highest. The single tree at (5, 4) sits at z -20, below the land at
        // height 0.
        if (bx == 1 && by == 2) // cells (12, 20) and (13, 20)
            return {{0x10, 4, 4, 5}, {0x11, 4, 4, 10}, {0x10, 4, 4, 3}, {0x10, 5, 4, -20}};
        // Block (2, 2) starts at cell (16, 16). Id 0xFF00 would take radar index 0x4000 + 0xFF00,
        // past the table's 0x4100 entries, so no colour is written for it.
        if (bx == 2 &&
            by == 2) // cell (16, 16): equal heights, the later item lies on top; (17, 16) unknown id
            return {{0x11, 0, 0, 7}, {0x12, 0, 0, 7}, {0xFF00, 1, 0, 30}};
        return {};
    };
    // Only these entries are set; every other tile and item has colour 0 in radarcol.mul.
    world.radar[1] = kGrass;
    world.radar[2] = kWater;
    world.radar[3] = kRock;
    world.radar[0x4000 + 0x10] = kTree;
    world.radar[0x4000 + 0x11] = kRoof;
    world.radar[0x4000 + 0x12] = kWindow;
    return world;
}

// A game with several maps paints each one in a colour of its own (land tile 10 + map), so that
// a facet's files show which map they were drawn from.
quint16 MapColour(int map) {
    // For example, map 0 gives 0x0421 * 3 = 0x0C63 and map 2 gives 0x0421 * 5 = 0x14A5, a
    // different value per map.
    return quint16(0x0421 * (map + 3));
}

// The facet sets the world's size and the map sets its single land tile; there are no statics. The
// radar table carries every map's colour, so one radarcol.mul written from any FacetWorld serves
// all maps.
SyntheticWorld FacetWorld(int map, int facet) {
    SyntheticWorld world;
    world.size = FacetBlocks(facet);
    world.land = [map](int, int) { return LandCell{quint16(10 + map), 0}; };
    for (int m = 0; m < kFacetCount; ++m)
        world.radar[size_t(10 + m)] = MapColour(m);
    return world;
}

// The sum of the three channels, from 0 to 765, used to compare lit and shaded pixels.
int Brightness(QRgb c) {
    return qRed(c) + qGreen(c) + qBlue(c);
}

// A game folder and an output folder, both removed together with the Pack, plus the last run's
// result.
struct Pack {
    QTemporaryDir game;
    QTemporaryDir out;
    MapPackResult result;

    // Facet 0's image for the step, read from the output folder; it is a null image when the file
    // is missing or unreadable.
    QImage Step(int step) const { return QImage(QDir(out.path()).filePath(FacetPackFileName(0, step))); }
};

// A failing QVERIFY here returns from Make only. The caller then carries on and fails later on the
// missing files.
void Make(Pack& pack, const SyntheticWorld& world, MapForm form, MapPackOptions options = {}) {
    QVERIFY(WriteGame(pack.game.path(), world, form));
    pack.result = MakeMapPack(pack.game.path(), pack.out.path(), options);
    QVERIFY2(pack.result.ok, qPrintable(pack.result.message));
}

QByteArray ReadAll(const QString& path) {
    QFile file(path);
    // Returns an empty array when the file cannot be opened, so a comparison against expected
    // content fails instead of aborting.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

// Lets MapForm serve as a QTest data column and a QFETCH target.
Q_DECLARE_METATYPE(MapForm)

class TestMapPack : public QObject {
    Q_OBJECT

private slots:
    void hashIsLookup3();
    void writesFourIndexedBottomUpBitmaps();
    void colourPerCell_data();
    void colourPerCell();
    void mapWindowsOpenThePack();
    void classicAndPackagedFormsGiveTheSamePack();
    void widerMapIsCropped();
    void staticsCanBeLeftOut();
    void shadingFollowsSlopes();
    void smallerStepsAreBoxFilteredFromTheFullStep();
    void badGameFilesAreNamed_data();
    void badGameFilesAreNamed();
    void cancellingLeavesTheOldPack();
    void makesEveryFacetTheFolderHolds_data();
    void makesEveryFacetTheFolderHolds();
    void damagedFacetFailsTheRun_data();
    void damagedFacetFailsTheRun();
    void gameFilesCutShortMeanwhile_data();
    void gameFilesCutShortMeanwhile();
    void unusableOutputFolderIsNamed();
    void findsGameFoldersInWinePrefixes();

private:
    // The unshaded 1:1 step of the test world, made once for the table of cells.
    const QImage& UnshadedFullStep();

    // Holds the cached pack so that its temporary folders live as long as the test object.
    std::unique_ptr<Pack> m_unshaded;
    QImage m_unshadedFull;
};

const QImage& TestMapPack::UnshadedFullStep() {
    // The first call makes the pack with shading off, so land keeps its exact radar colour; later
    // calls return the cached image.
    if (!m_unshaded) {
        m_unshaded = std::make_unique<Pack>();
        MapPackOptions options;
        options.shading = false;
        Make(*m_unshaded, TestWorld(), MapForm::Classic, options);
        m_unshadedFull = m_unshaded->Step(0);
    }
    return m_unshadedFull;
}

void TestMapPack::hashIsLookup3() {
    // Results printed by the self-test of Bob Jenkins' lookup3.c.
    quint32 primary = 0, secondary = 0;
    // UopHash joins the pair with the primary in the high half: 0x17770551 and 0xce7226e6 give
    // 0x17770551ce7226e6.
    HashLittle2(QByteArray(), primary, secondary);
    QCOMPARE(primary, 0xdeadbeefu);
    QCOMPARE(secondary, 0xdeadbeefu);
    HashLittle2(QByteArrayLiteral("Four score and seven years ago"), primary, secondary);
    QCOMPARE(primary, 0x17770551u);
    QCOMPARE(secondary, 0xce7226e6u);
    QCOMPARE(UopHash(QByteArrayLiteral("Four score and seven years ago")), 0x17770551ce7226e6ull);
}

void TestMapPack::writesFourIndexedBottomUpBitmaps() {
    Pack pack;
    Make(pack, TestWorld(), MapForm::Classic);
    QCOMPARE(pack.result.files.size(), 4);
    for (int step = 0; step < 4; ++step) {
        QCOMPARE(pack.result.files[step], QDir(pack.out.path()).filePath(FacetPackFileName(0, step)));
        const QByteArray bytes = ReadAll(pack.result.files[step]);
        const uchar* p = reinterpret_cast<const uchar*>(bytes.constData());
        // Each step halves the previous width and height, from 6144 x 4096 down to 768 x 512.
        const int width = 6144 >> step;
        const int height = 4096 >> step;
        QVERIFY(bytes.startsWith("BM"));
        QCOMPARE(qFromLittleEndian<quint32>(p + 2), quint32(bytes.size()));
        // Pixels start after the 14-byte file header, the 40-byte info header and 256 palette
        // entries of four bytes.
        QCOMPARE(qFromLittleEndian<quint32>(p + 10), 14u + 40u + 1024u);
        QCOMPARE(qFromLittleEndian<qint32>(p + 18), width);
        QCOMPARE(qFromLittleEndian<qint32>(p + 22), height); // positive: bottom-up
        QCOMPARE(qFromLittleEndian<quint16>(p + 28), quint16(8));
        QCOMPARE(qFromLittleEndian<quint32>(p + 30), 0u); // uncompressed
        // No row padding is expected, since every step's width, down to 768, is a multiple of
        // four.
        QCOMPARE(bytes.size(), 14 + 40 + 1024 + width * height);

        // The program's own reader takes it, rows bottom-up as the map view streams them.
        QFile file(pack.result.files[step]);
        QVERIFY(file.open(QIODevice::ReadOnly));
        Bitmap bitmap;
        QString message;
        QVERIFY2(bitmap.Read(file, message), qPrintable(message));
        QCOMPARE(bitmap.BitsPerPixel(), 8);
        QCOMPARE(bitmap.ColourEntries(), 256);
        QVERIFY(bitmap.ToQImage() == pack.Step(step));
        QVERIFY(file.seek(0));
        BitmapFileHeader header;
        QVERIFY2(ReadBitmapFileHeader(file, header, message), qPrintable(message));
        // The header reader reports 6144 >> step bytes per row, the same as the width.
        QCOMPARE(header.info.FileRowBytes(), qsizetype(width));
        QCOMPARE(header.pixelOffset, 14 + 40 + 1024);
    }
    // The last row of the file is the top row of the world: water at its left edge.
    const QByteArray full = ReadAll(pack.result.files[0]);
    const uchar* p = reinterpret_cast<const uchar*>(full.constData());
    // In a bottom-up file the last 6144 bytes are the top row, so their first byte is the palette
    // index of cell (0, 0). Palette entries start at byte 54 in blue, green, red order.
    const int topLeft = p[full.size() - 6144];
    QCOMPARE(qRgb(p[54 + 4 * topLeft + 2], p[54 + 4 * topLeft + 1], p[54 + 4 * topLeft]), Expand15(kWater));
}

void TestMapPack::colourPerCell_data() {
    QTest::addColumn<int>("x");
    QTest::addColumn<int>("y");
    QTest::addColumn<quint16>("colour");
    QTest::newRow("water") << 1 << 3000 << kWater;
    QTest::newRow("grass") << 30 << 4095 << kGrass;
    QTest::newRow("rock") << 21 << 42 << kRock;
    // Cell (12, 20) holds three items; the roof at z 10 beats the trees at 5 and 3.
    QTest::newRow("highest static over land") << 12 << 20 << kRoof;
    // Cell (13, 20) holds only a tree at z -20, below the land at 0, and the item still wins.
    QTest::newRow("static below the land still covers it") << 13 << 20 << kTree;
    QTest::newRow("later item at equal height on top") << 16 << 16 << kWindow;
    // The 0xFF00 item at (17, 16) has no radar entry, so the grass below it shows.
    QTest::newRow("item without radar colour shows land") << 17 << 16 << kGrass;
    QTest::newRow("bottom right corner") << 6143 << 4095 << kGrass;
}

void TestMapPack::colourPerCell() {
    QFETCH(int, x);
    QFETCH(int, y);
    QFETCH(quint16, colour);
    // Each row reads one pixel of the shared image, so only the first row pays for making the
    // pack.
    QCOMPARE(QColor(UnshadedFullStep().pixel(x, y)), QColor(Expand15(colour)));
}

// The map windows' own pack reader takes every step and streams the same pixels.
void TestMapPack::mapWindowsOpenThePack() {
    Pack pack;
    Make(pack, TestWorld(), MapForm::Classic);
    // The profile sits in the output folder, inside the temporary directory that the Pack removes.
    ProfileStore profile(QDir(pack.out.path()).filePath(QStringLiteral("Vantor.ini")));
    MapPack maps(profile);
    maps.SetFolder(pack.out.path());
    for (int step = 0; step < 4; ++step) {
        QString message;
        QCOMPARE(maps.Open(step, message), MapPack::OpenResult::Opened);
        // A view of the whole step taken from the origin must match the file's pixels once both
        // are in RGB32.
        QImage view(MapPack::StepWidth(step), MapPack::StepHeight(step), QImage::Format_RGB32);
        QVERIFY(maps.Extract(step, QPoint(0, 0), view));
        QVERIFY(view == pack.Step(step).convertToFormat(QImage::Format_RGB32));
    }
}

void TestMapPack::classicAndPackagedFormsGiveTheSamePack() {
    Pack classic;
    Pack packaged;
    Make(classic, TestWorld(), MapForm::Classic);
    // In the packaged form the same blocks are split into entries, all but the first compressed,
    // and the packs must still match byte for byte.
    Make(packaged, TestWorld(), MapForm::Packaged);
    for (int step = 0; step < 4; ++step)
        QVERIFY(ReadAll(classic.result.files[step]) == ReadAll(packaged.result.files[step]));
}

void TestMapPack::widerMapIsCropped() {
    // One block column more than the map windows show, rock beyond the edge. The packaged form,
    // as newer clients with the wider map ship it; its reader stops at the cropped width.
    SyntheticWorld world;
    constexpr int kWidth = 6144;
    // One block column past 6144 cells. Cells from x 6144 on are rock, so rock appearing in the
    // palette would show that the extra column was drawn.
    world.size.columns = kWidth / kBlockCells + 1;
    world.land = [](int x, int) { return LandCell{quint16(x < kWidth ? 1 : 3), 0}; };
    world.radar[1] = kGrass;
    world.radar[3] = kRock;
    Pack pack;
    const QString dir = pack.game.path();
    // No statics files are written. Entries hold 4096 blocks each, and none is compressed because
    // compressFrom keeps its default.
    QVERIFY(WriteMapUop(QDir(dir).filePath(QStringLiteral("map0LegacyMUL.uop")), world, 0, 4096));
    QVERIFY(WriteRadar(dir, world));
    pack.result = MakeMapPack(dir, pack.out.path(), {});
    QVERIFY2(pack.result.ok, qPrintable(pack.result.message));
    const QImage full = pack.Step(0);
    QCOMPARE(full.size(), QSize(kWidth, 4096));
    QCOMPARE(QColor(full.pixel(kWidth - 1, 2000)), QColor(Expand15(kGrass)));
    QCOMPARE(full.colorTable().indexOf(Expand15(kRock)), -1);
}

void TestMapPack::staticsCanBeLeftOut() {
    Pack pack;
    MapPackOptions options;
    options.statics = false;
    options.shading = false;
    Make(pack, TestWorld(), MapForm::Packaged, options);
    // With statics off, the roof cell (12, 20) shows the grass under it; the statics files exist,
    // so staticsMissing stays false.
    QCOMPARE(QColor(pack.Step(0).pixel(12, 20)), QColor(Expand15(kGrass)));
    QVERIFY(!pack.result.facets[0].staticsMissing);
    // Without the statics files the land is drawn alone, and the caller learns why.
    QVERIFY(QFile::remove(QDir(pack.game.path()).filePath(QStringLiteral("statics0.mul"))));
    // This run uses the default options, with statics and shading on, and overwrites the first
    // pack in the same folder. Row 20 is flat, so shading leaves the grass unchanged.
    const MapPackResult landOnly = MakeMapPack(pack.game.path(), pack.out.path(), {});
    QVERIFY2(landOnly.ok, qPrintable(landOnly.message));
    QVERIFY(landOnly.facets[0].staticsMissing);
    QCOMPARE(QColor(pack.Step(0).pixel(12, 20)), QColor(Expand15(kGrass)));
}

void TestMapPack::shadingFollowsSlopes() {
    Pack pack;
    Make(pack, TestWorld(), MapForm::Classic);
    const QImage full = pack.Step(0);
    // Row 300 is flat land, outside both ramps.
    const int flat = Brightness(full.pixel(20, 300));
    QCOMPARE(QColor(full.pixel(20, 300)), QColor(Expand15(kGrass))); // flat land keeps its colour
    QVERIFY(Brightness(full.pixel(20, 103)) > flat);                 // facing the light
    QVERIFY(Brightness(full.pixel(20, 203)) < flat);                 // turned away
    // The top row has no upper neighbour and stays unshaded.
    QCOMPARE(QColor(full.pixel(30, 0)), QColor(Expand15(kGrass)));
}

void TestMapPack::smallerStepsAreBoxFilteredFromTheFullStep() {
    Pack pack;
    Make(pack, TestWorld(), MapForm::Classic);
    const QImage full = pack.Step(0);
    const QList<QRgb> palette = full.colorTable();
    // The squared RGB distance between two colours.
    auto distance = [](QRgb a, QRgb b) {
        const int dr = qRed(a) - qRed(b), dg = qGreen(a) - qGreen(b), db = qBlue(a) - qBlue(b);
        return dr * dr + dg * dg + db * db;
    };
    for (int step = 1; step < 4; ++step) {
        const QImage small = pack.Step(step);
        QCOMPARE(small.format(), QImage::Format_Indexed8);
        QCOMPARE(small.colorTable(), palette);
        // Each pixel of step s stands for an f x f square of the full step, with f = 2^s: 2, 4 and
        // 8.
        const int f = 1 << step;
        // The map's columns and a margin of the black beyond them.
        for (int y = 0; y < small.height(); ++y)
            for (int x = 0; x < 48 / f; ++x) {
                int sum[3] = {0, 0, 0};
                for (int dy = 0; dy < f; ++dy)
                    for (int dx = 0; dx < f; ++dx) {
                        const QRgb c = full.pixel(x * f + dx, y * f + dy);
                        sum[0] += qRed(c), sum[1] += qGreen(c), sum[2] += qBlue(c);
                    }
                const int n = f * f;
                // The rounded mean per channel: for step 1 (n = 4), a red sum of 255 gives (255 +
                // 2) / 4 = 64.
                const QRgb box = qRgb((sum[0] + n / 2) / n, (sum[1] + n / 2) / n, (sum[2] + n / 2) / n);
                int best = INT_MAX;
                for (QRgb entry : palette)
                    best = std::min(best, distance(entry, box));
                // The pixel must be as near to the mean as the nearest palette entry. Comparing
                // distances rather than indices lets either of two equally near entries pass.
                if (distance(small.pixel(x, y), box) != best)
                    QFAIL(
                        qPrintable(QStringLiteral("step %1, pixel %2, %3")
                                       .arg(QString::number(step), QString::number(x), QString::number(y))));
            }
    }
}

void TestMapPack::badGameFilesAreNamed_data() {
    QTest::addColumn<MapForm>("form");
    QTest::addColumn<QString>("file");
    QTest::addColumn<qint64>("offset"); // where to patch, negative: from the end
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<qint64>("size"); // truncate to this size first; -1 keeps it
    QTest::addColumn<QString>("message");

    const QByteArray none;
    // 196 * 512 bytes make one full block column; 100 more bytes end inside the next block.
    QTest::newRow("map cut inside a block")
        << MapForm::Classic << "map0.mul" << 0ll << none << 196ll * 512 + 100 << "map0.mul is truncated";
    // 700 blocks are one column of 512 plus 188 blocks of the next: whole blocks, but a broken
    // column.
    QTest::newRow("map cut inside a column") << MapForm::Classic << "map0.mul" << 0ll << none << 196ll * 700
                                             << "map0.mul is truncated or inconsistent";
    // Far fewer bytes than the table's 0x4100 two-byte entries.
    QTest::newRow("radar colours cut")
        << MapForm::Classic << "radarcol.mul" << 0ll << none << 1000ll << "radarcol.mul is truncated";
    // 1000 index entries instead of one per block.
    QTest::newRow("static index cut")
        << MapForm::Classic << "staidx0.mul" << 0ll << none << 12ll * 1000 << "staidx0.mul is truncated";
    QTest::newRow("static index past the items")
        << MapForm::Classic << "staidx0.mul" << 12ll * (512 + 2) << QByteArray::fromHex("00000100") << -1ll
        << "staidx0.mul is inconsistent with";
    QTest::newRow("static item outside its block")
        << MapForm::Classic << "statics0.mul" << 2ll << QByteArray::fromHex("09") << -1ll
        << "statics0.mul is damaged";
    QTest::newRow("map narrower than the world")
        << MapForm::Classic << "map0.mul" << 0ll << none << 196ll * 512 * 384
        << "map0.mul is cut short: it holds 384 of";
    QTest::newRow("packaged map narrower than the world")
        << MapForm::Packaged << "map0LegacyMUL.uop" << 40ll + 12 + 34 * 256 + 20 << QByteArray(8, '\0')
        << -1ll << "map0LegacyMUL.uop is cut short: it holds 384 of";
    QTest::newRow("empty map") << MapForm::Classic << "map0.mul" << 0ll << none << 0ll
                               << "map0.mul is truncated";
    QTest::newRow("not a package") << MapForm::Packaged << "map0LegacyMUL.uop" << 0ll << QByteArray("XYZ")
                                   << -1ll << "map0LegacyMUL.uop is not a packaged game file";
    QTest::newRow("package index outside")
        << MapForm::Packaged << "map0LegacyMUL.uop" << 12ll << QByteArray::fromHex("ffffff7f") << -1ll
        << "map0LegacyMUL.uop is damaged";
    // 50000 bytes keep the header and the index block (40 + 12 + 512 * 34 = 17460 bytes) but cut
    // into the entry data.
    QTest::newRow("package data cut") << MapForm::Packaged << "map0LegacyMUL.uop" << 0ll << none << 50000ll
                                      << "map0LegacyMUL.uop is truncated";
    QTest::newRow("package entry unknown storage")
        << MapForm::Packaged << "map0LegacyMUL.uop" << 40ll + 12 + 32 << QByteArray::fromHex("0700") << -1ll
        << "map0LegacyMUL.uop: entry 0 is stored in a way";
    QTest::newRow("package entry misnamed")
        << MapForm::Packaged << "map0LegacyMUL.uop" << 40ll + 12 + 20 << QByteArray::fromHex("01") << -1ll
        << "map0LegacyMUL.uop holds no map";
    // The last 40 bytes lie in the last entry, which is compressed, so 8 bytes of its zlib stream
    // are overwritten.
    QTest::newRow("compressed entry damaged") << MapForm::Packaged << "map0LegacyMUL.uop" << -40ll
                                              << QByteArray(8, 'x') << -1ll << "map0LegacyMUL.uop is damaged";
}

void TestMapPack::badGameFilesAreNamed() {
    QFETCH(MapForm, form);
    QFETCH(QString, file);
    QFETCH(qint64, offset);
    QFETCH(QByteArray, bytes);
    QFETCH(qint64, size);
    QFETCH(QString, message);

    Pack pack;
    QVERIFY(WriteGame(pack.game.path(), TestWorld(), form));
    // An older pack in the folder must survive the failed attempt untouched.
    for (int step = 0; step < kMapPackSteps; ++step)
        QVERIFY(WriteFile(QDir(pack.out.path()).filePath(FacetPackFileName(0, step)),
                          "old " + FacetPackFileName(0, step).toUtf8()));
    QFile damaged(QDir(pack.game.path()).filePath(file));
    QVERIFY(damaged.open(QIODevice::ReadWrite));
    // Truncation comes first, then the patch, whose negative offset counts from the end of the
    // possibly shortened file.
    if (size >= 0)
        QVERIFY(damaged.resize(size));
    if (!bytes.isEmpty()) {
        QVERIFY(damaged.seek(offset >= 0 ? offset : damaged.size() + offset));
        QCOMPARE(damaged.write(bytes), bytes.size());
    }
    damaged.close();

    const MapPackResult result = MakeMapPack(pack.game.path(), pack.out.path(), {});
    QVERIFY(!result.ok);
    QVERIFY2(result.message.contains(message), qPrintable(result.message));
    QVERIFY(result.files.isEmpty());
    // The four old files and nothing else remain: no new file and no leftover temporary.
    QCOMPARE(QDir(pack.out.path()).entryList(QDir::Files).size(), 4);
    for (int step = 0; step < kMapPackSteps; ++step)
        QCOMPARE(ReadAll(QDir(pack.out.path()).filePath(FacetPackFileName(0, step))),
                 "old " + FacetPackFileName(0, step).toUtf8());
}

void TestMapPack::cancellingLeavesTheOldPack() {
    Pack pack;
    QVERIFY(WriteGame(pack.game.path(), TestWorld(), MapForm::Classic));
    // Each threshold stops the run at a different stage. The same output folder is reused and must
    // stay empty every time.
    for (int stopAt : {10, 70, 90}) {
        std::atomic<bool> cancel{false};
        MapPackProgress progress;
        progress.cancel = &cancel;
        // The callback raises the flag that MakeMapPack sees through progress.cancel.
        progress.report = [&](int percent) {
            if (percent >= stopAt)
                cancel = true;
        };
        const MapPackResult result = MakeMapPack(pack.game.path(), pack.out.path(), {}, progress);
        QVERIFY(!result.ok);
        QVERIFY(result.cancelled);
        // Hidden files are listed too, so no temporary may survive the cancel.
        QVERIFY(QDir(pack.out.path()).entryList(QDir::Files | QDir::Hidden).isEmpty());
    }
}

void TestMapPack::makesEveryFacetTheFolderHolds_data() {
    QTest::addColumn<QList<int>>("classic");
    QTest::addColumn<QList<int>>("packaged");
    QTest::addColumn<bool>("emptyMap1");
    QTest::addColumn<QList<int>>("facets"); // made, in order
    QTest::addColumn<QList<int>>("maps");   // the map each was drawn from

    // Without map1 Trammel is drawn from map0, as the game does.
    QTest::newRow("classic map0, map2 and map4")
        << QList<int>{0, 2, 4} << QList<int>{} << false << QList<int>{0, 1, 2, 4} << QList<int>{0, 0, 2, 4};
    // Packaged maps serve just as classic ones do: facets 0 and 1 come from maps 0 and 1.
    QTest::newRow("packaged map0 and map1")
        << QList<int>{} << QList<int>{0, 1} << false << QList<int>{0, 1} << QList<int>{0, 1};
    // An empty map1.mul counts as absent, so facet 1 is again drawn from map0.
    QTest::newRow("empty map1 beside map0")
        << QList<int>{0} << QList<int>{} << true << QList<int>{0, 1} << QList<int>{0, 0};
}

void TestMapPack::makesEveryFacetTheFolderHolds() {
    QFETCH(QList<int>, classic);
    QFETCH(QList<int>, packaged);
    QFETCH(bool, emptyMap1);
    QFETCH(QList<int>, facets);
    QFETCH(QList<int>, maps);

    QTemporaryDir game;
    QTemporaryDir out;
    // Map m is written as facet m, so it has that facet's size and the single tile 10 + m.
    for (int map : classic)
        QVERIFY(WriteMap(game.path(), FacetWorld(map, map), MapForm::Classic, map));
    for (int map : packaged)
        QVERIFY(WriteMap(game.path(), FacetWorld(map, map), MapForm::Packaged, map));
    if (emptyMap1)
        QVERIFY(WriteFile(QDir(game.path()).filePath(QStringLiteral("map1.mul")), {}));
    // One radar table serves all maps, since each FacetWorld carries every map's colour.
    QVERIFY(WriteRadar(game.path(), FacetWorld(0, 0)));

    QList<int> percents;
    MapPackProgress progress;
    progress.report = [&](int percent) { percents.append(percent); };
    const MapPackResult result = MakeMapPack(game.path(), out.path(), {}, progress);
    QVERIFY2(result.ok, qPrintable(result.message));
    QList<int> made;
    QList<int> from;
    for (const MadeFacet& facet : result.facets)
        made.append(facet.facet), from.append(facet.map);
    QCOMPARE(made, facets);
    QCOMPARE(from, maps);
    QCOMPARE(result.files, FacetPackFiles(out.path(), 0));
    // Progress may never fall, and it must end at 100.
    QVERIFY(std::is_sorted(percents.begin(), percents.end()));
    QCOMPARE(percents.last(), 100);

    // Facets missing from the expected list must have no files. Each facet that is present must
    // have every step at the facet's size halved per step, with its bottom-right pixel in the
    // colour of its source map.
    for (int facet = 0; facet < kFacetCount; ++facet) {
        const int index = int(facets.indexOf(facet));
        for (int step = 0; step < kMapPackSteps; ++step) {
            const QString path = QDir(out.path()).filePath(FacetPackFileName(facet, step));
            if (index < 0) {
                QVERIFY2(!QFile::exists(path), qPrintable(path));
                continue;
            }
            const QImage image(path);
            QCOMPARE(image.size(), QSize(kFacets[facet].width >> step, kFacets[facet].height >> step));
            QCOMPARE(QColor(image.pixel(image.width() - 1, image.height() - 1)),
                     QColor(Expand15(MapColour(maps[index]))));
        }
    }
}

void TestMapPack::damagedFacetFailsTheRun_data() {
    QTest::addColumn<QString>("file");
    QTest::addColumn<qint64>("size");
    QTest::addColumn<QString>("message");
    // 196 * 200 * 100 bytes are 100 block columns of 200 rows, against the 288 columns of facet 2.
    QTest::newRow("map2 cut short") << "map2.mul" << 196ll * 200 * 100
                                    << "map2.mul is cut short: it holds 100 of the facet's 288 columns";
    // One byte short of the full 288 columns, so the last block is broken.
    QTest::newRow("map2 cut inside a block") << "map2.mul" << 196ll * 200 * 288 - 1 << "map2.mul is truncated";
    QTest::newRow("statics of map2 cut") << "staidx2.mul" << 12ll * 1000 << "staidx2.mul is truncated";
}

void TestMapPack::damagedFacetFailsTheRun() {
    QFETCH(QString, file);
    QFETCH(qint64, size);
    QFETCH(QString, message);

    QTemporaryDir game;
    QTemporaryDir out;
    // Facet 0 is whole, so only map2's damage can fail the run.
    QVERIFY(WriteGame(game.path(), FacetWorld(0, 0), MapForm::Classic));
    QVERIFY(WriteMap(game.path(), FacetWorld(2, 2), MapForm::Classic, 2));
    QVERIFY(QFile::resize(QDir(game.path()).filePath(file), size));
    // An older pack of both facets must survive the failed attempt untouched.
    QStringList old;
    for (int facet : {0, 2})
        for (int step = 0; step < kMapPackSteps; ++step) {
            old.append(FacetPackFileName(facet, step));
            QVERIFY(WriteFile(QDir(out.path()).filePath(old.last()), "old " + old.last().toUtf8()));
        }

    const MapPackResult result = MakeMapPack(game.path(), out.path(), {});
    QVERIFY(!result.ok);
    QVERIFY(!result.cancelled);
    QVERIFY2(result.message.contains(message), qPrintable(result.message));
    QVERIFY(result.files.isEmpty());
    QVERIFY(result.facets.isEmpty());
    QStringList unchanged = old; // no Trammel, no temporary file
    unchanged.sort();
    // The exact list checks that no file was added, Trammel's included.
    QCOMPARE(QDir(out.path()).entryList(QDir::Files | QDir::Hidden, QDir::Name), unchanged);
    for (const QString& name : old)
        QCOMPARE(ReadAll(QDir(out.path()).filePath(name)), "old " + name.toUtf8());
}

void TestMapPack::gameFilesCutShortMeanwhile_data() {
    QTest::addColumn<QStringList>("files");
    QTest::addColumn<bool>("made");
    // What was read is drawn; a mapped file would kill the process here.
    QTest::newRow("Felucca's, while it is drawn") << QStringList{"map0.mul", "staidx0.mul", "statics0.mul"} << true;
    QTest::newRow("Ilshenar's, before it is read") << QStringList{"map2.mul"} << false;
}

// The game's patcher may cut its files short while the pack is made.
void TestMapPack::gameFilesCutShortMeanwhile() {
    QFETCH(QStringList, files);
    QFETCH(bool, made);
    Pack pack;
    QVERIFY(WriteGame(pack.game.path(), TestWorld(), MapForm::Classic));
    QVERIFY(WriteMap(pack.game.path(), FacetWorld(2, 2), MapForm::Classic, 2));
    bool cut = false;
    MapPackProgress progress;
    // Cuts the files once, at the first report of 10 % or more.
    progress.report = [&](int percent) {
        if (cut || percent < 10) // Felucca is drawn from 2 to 40 %
            return;
        cut = true;
        for (const QString& name : files)
            QFile::resize(QDir(pack.game.path()).filePath(name), 0);
    };
    pack.result = MakeMapPack(pack.game.path(), pack.out.path(), {}, progress);
    QVERIFY(cut);
    QCOMPARE(pack.result.ok, made);
    if (made) {
        // Pixel (1, 3000) is water in TestWorld, so the pack came from the data read before the
        // cut.
        QCOMPARE(QColor(pack.Step(0).pixel(1, 3000)), QColor(Expand15(kWater)));
    } else {
        QVERIFY2(pack.result.message.contains(QStringLiteral("map2.mul is truncated")),
                 qPrintable(pack.result.message));
        // Even the facet already drawn is not kept: the output folder ends up empty.
        QVERIFY(QDir(pack.out.path()).isEmpty());
    }
}

void TestMapPack::unusableOutputFolderIsNamed() {
    Pack pack;
    QVERIFY(WriteGame(pack.game.path(), TestWorld(), MapForm::Classic));
    const QString notAFolder = QDir(pack.out.path()).filePath(QStringLiteral("file"));
    QVERIFY(WriteFile(notAFolder, "x"));
    // The output path lies below a regular file, so the folder cannot be made, and the message
    // must name that file in native form.
    const MapPackResult result = MakeMapPack(pack.game.path(), notAFolder + QStringLiteral("/maps"), {});
    QVERIFY(!result.ok);
    QVERIFY2(result.message.contains(QDir::toNativeSeparators(notAFolder)), qPrintable(result.message));
}

void TestMapPack::findsGameFoldersInWinePrefixes() {
    QTemporaryDir home;
    const QDir root(home.path());
    const QString classic = root.filePath(QStringLiteral(".wine/drive_c/Program Files (x86)/Electronic Arts/"
                                                         "Ultima Online Classic"));
    const QString lutris = root.filePath(QStringLiteral("Games/ultima/drive_c/UO"));
    const QString incomplete = root.filePath(QStringLiteral(".wine/drive_c/Program Files/Other/Game"));
    // Three candidates: the first has a packaged map and radar table under upper- and mixed-case
    // names, the second classic names, the third a map but no radar table.
    for (const QString& dir : {classic, lutris, incomplete})
        QVERIFY(QDir().mkpath(dir));
    QVERIFY(WriteFile(classic + QStringLiteral("/MAP0LEGACYMUL.UOP"), "x"));
    QVERIFY(WriteFile(classic + QStringLiteral("/RadarCol.mul"), "x"));
    QVERIFY(WriteFile(lutris + QStringLiteral("/map0.mul"), "x"));
    QVERIFY(WriteFile(lutris + QStringLiteral("/radarcol.mul"), "x"));
    QVERIFY(WriteFile(incomplete + QStringLiteral("/map0.mul"), "x"));
    // Only folders that hold both a map and a radar table are expected, with file names matched
    // regardless of case, in this order.
    QCOMPARE(FindGameFolders(home.path()), QStringList({classic, lutris}));
}

QTEST_GUILESS_MAIN(TestMapPack)
#include "tst_mappack.moc"
