// The map model: member positions, captions and the nearby list,
// the map pack's files and the built-in cloth map.
#include "ChatFakes.h"
#include "MapPackFiles.h"
#include "chat/ChannelState.h"
#include "common/AppSettings.h"
#include "common/ProfileStore.h"
#include "map/ClothMap.h"
#include "map/MapPack.h"
#include "map/MapText.h"
#include "map/MapTiles.h"
#include "map/MapViewport.h"
#include <QPainter>
#include <QTemporaryDir>
#include <QtTest>

// Most tests build their own profile, channel or pack. The link, maps and settings members are
// shared fakes for the channel's services.
class TestMapModel : public QObject {
    Q_OBJECT
    QTemporaryDir dir;
    FakeLink link;
    FakeMaps maps;
    AppSettings settings;

    // Deletes the profile file first so each profile starts with no stored values.
    std::unique_ptr<ProfileStore> NewProfile() {
        QFile::remove(dir.filePath("Vantor.ini"));
        return std::make_unique<ProfileStore>(dir.filePath("Vantor.ini"));
    }

private slots:
    // mapState moves from 0 to 1 on a shard change but stays at 2. The x coordinate is kept in 16
    // bits, so 40000 is stored as 40000 − 65536 = −25536.
    void shardChangeAndSixteenBits_data() {
        QTest::addColumn<int>("stateBefore");
        QTest::addColumn<int>("shard");
        QTest::addColumn<int>("x");
        QTest::addColumn<int>("stateAfter");
        QTest::addColumn<int>("storedX");
        QTest::newRow("new shard, nothing pending") << 0 << 3 << 100 << 1 << 100;
        QTest::newRow("new shard, left") << 2 << 3 << 100 << 2 << 100;
        QTest::newRow("same shard") << 0 << 0 << 100 << 0 << 100;
        QTest::newRow("40000 wraps") << 0 << 0 << 40000 << 0 << -25536;
    }
    void shardChangeAndSixteenBits() {
        QFETCH(int, stateBefore);
        QFETCH(int, shard);
        QFETCH(int, x);
        auto profile = NewProfile();
        ChannelState channel("#c",
                             ChannelServices{&link, &maps, &maps, &link, &maps, &settings, profile.get()});
        channel.HandleChannelEvent("joini bob desc \r");
        ChannelMember* bob = channel.FindMember("bob");
        bob->mapState = stateBefore;
        // The nick has spaces around it and must still find bob.
        QVERIFY(channel.OnMemberPosition(" bob ", x, 5, 0, shard));
        QTEST(bob->mapState, "stateAfter");
        QTEST(int(bob->position.x), "storedX");
        QCOMPARE(int(bob->shard), shard);
    }

    void removeMemberForgetsRecord() {
        auto profile = NewProfile();
        link.nick = "me";
        ChannelState channel("#c",
                             ChannelServices{&link, &maps, &maps, &link, &maps, &settings, profile.get()});
        channel.HandleChannelEvent("joini me desc \r");
        channel.HandleChannelEvent("joini bob desc \r");
        // Removing the own record must also clear OwnMember, leaving only bob.
        channel.RemoveMember(channel.OwnMember());
        QCOMPARE(channel.OwnMember(), nullptr);
        QCOMPARE(channel.Members().size(), size_t(1));
        QVERIFY(channel.FindMember("bob"));
        // Events for a removed record find nothing (and touch no freed memory).
        QVERIFY(!channel.FindMember("me"));
        QVERIFY(!channel.OnMemberPosition("me", 1, 2, 0, 1));
    }

    // Style 1 cuts the nick to `length` characters, with 0 meaning the whole nick. Style 2 gives
    // the number passed (1) followed by "*" for the user and a space for others. Styles 3 and 4
    // give no text.
    void captions_data() {
        QTest::addColumn<int>("style");
        QTest::addColumn<int>("length");
        QTest::addColumn<bool>("isMe");
        QTest::addColumn<QByteArray>("caption");
        QTest::newRow("nick") << 0 << 3 << false << QByteArray("carol");
        QTest::newRow("first three") << 1 << 3 << false << QByteArray("car");
        QTest::newRow("first, length 0") << 1 << 0 << false << QByteArray("carol");
        QTest::newRow("number, own") << 2 << 0 << true << QByteArray("1*");
        QTest::newRow("number, other") << 2 << 0 << false << QByteArray("1 ");
        QTest::newRow("icon") << 3 << 0 << false << QByteArray();
        QTest::newRow("none") << 4 << 0 << false << QByteArray();
    }
    void captions() {
        QFETCH(int, style);
        QFETCH(int, length);
        ChannelMember member;
        member.nick = "carol";
        QFETCH(bool, isMe);
        member.isMe = isMe;
        QTEST(MemberCaption(member, style, length, 1), "caption");
    }

    // Ann stands at x 1000 and bob at 1030, both on shard 1 and facet 0. A pointer 50 left of ann
    // lists only her, and one 20 right of bob lists only him. A pointer between them lists both,
    // bob first. Another shard or facet lists nobody.
    void nearbyList_data() {
        QTest::addColumn<QPoint>("pointer");
        QTest::addColumn<int>("shard");
        QTest::addColumn<int>("facet");
        QTest::addColumn<QByteArray>("list");
        QTest::newRow("50 left of ann")
            << QPoint(950, 1000) << 1 << 0 << QByteArray("Nearby: ann(1000 1000)");
        QTest::newRow("50 right of ann")
            << QPoint(1050, 1000) << 1 << 0 << QByteArray("Nearby: bob(1030 1000)");
        QTest::newRow("both, newest first")
            << QPoint(990, 1000) << 1 << 0 << QByteArray("Nearby: bob(1030 1000), ann(1000 1000)");
        QTest::newRow("other shard") << QPoint(990, 1000) << 2 << 0 << QByteArray();
        QTest::newRow("other facet") << QPoint(990, 1000) << 1 << 2 << QByteArray();
    }
    void nearbyList() {
        QFETCH(QPoint, pointer);
        QFETCH(int, shard);
        QFETCH(int, facet);
        std::vector<std::unique_ptr<ChannelMember>> members;
        for (auto [nick, x] : {std::pair{"ann", 1000}, std::pair{"bob", 1030}}) {
            auto member = std::make_unique<ChannelMember>();
            member->nick = nick;
            member->position = {int16_t(x), 1000, 0};
            member->shard = 1;
            members.push_back(std::move(member));
        }
        QTEST(NearbyList(members, shard, pointer.x(), pointer.y(), facet), "list");
        QCOMPARE(WhereText(1400, 1700, {}),
                 QString::fromUtf8(".where: 1400 1700  - 6\u00b0 41'S 5\u00b0 25'E"));
    }

    void mapPackFiles_data() {
        QTest::addColumn<QSize>("size");
        QTest::addColumn<qint64>("truncateTo");
        QTest::addColumn<int>("result");
        // 768 x 512 is the size step 3 opens. A file of another size, or one cut short of what its
        // header says, is Invalid.
        QTest::newRow("right size") << QSize(768, 512) << qint64(-1) << int(MapPack::OpenResult::Opened);
        QTest::newRow("wrong size") << QSize(512, 512) << qint64(-1) << int(MapPack::OpenResult::Invalid);
        QTest::newRow("shorter than its header says")
            << QSize(768, 512) << qint64(200000) << int(MapPack::OpenResult::Invalid);
        QTest::newRow("missing") << QSize() << qint64(-1) << int(MapPack::OpenResult::Missing);
    }
    void mapPackFiles() {
        QFETCH(QSize, size);
        QFETCH(qint64, truncateTo);
        QTemporaryDir packDir;
        if (size.isValid())
            QVERIFY(WritePackFile(packDir.filePath("vellum8.bmp"), size.width(), size.height(), truncateTo));
        auto profile = NewProfile();
        MapPack pack(*profile);
        // Default file names are written to the profile; a relative name resolves against the
        // profile's folder.
        QCOMPARE(pack.FileName(0), dir.filePath("vellum.bmp")); // defaults are written back
        QCOMPARE(profile->GetString("Maps", "Map8to1"), QString("vellum8.bmp"));
        pack.SetFolder(packDir.path());
        // SetFolder rewrites the profile entry as a full path into the new folder.
        QCOMPARE(profile->GetString("Maps", "Map8to1"), packDir.filePath("vellum8.bmp"));
        // No full-size file is written to the pack folder, so HasFullSize is false.
        QVERIFY(!pack.HasFullSize());
        QString message;
        QTEST(int(pack.Open(3, message)), "result");
        QFETCH(int, result);
        // A message is set only when a file is Invalid; an opened or missing file leaves it empty.
        QCOMPARE(message.isEmpty(), result != int(MapPack::OpenResult::Invalid));
    }

    void extractReadsRowsAndBlackensTheRest() {
        QTemporaryDir packDir;
        QVERIFY(WritePackFile(packDir.filePath("vellum8.bmp"), 768, 512));
        auto profile = NewProfile();
        MapPack pack(*profile);
        pack.SetFolder(packDir.path());
        QString message;
        QCOMPARE(pack.Open(3, message), MapPack::OpenResult::Opened);
        QImage viewport(100, 80, QImage::Format_RGB32);
        // The 100 x 80 image starts at map pixel (700, 470) of a 768 x 512 step. Its columns 0..67
        // and rows 0..41 hold map pixels up to (767, 511), and everything past them must be black.
        QVERIFY(pack.Extract(3, {700, 470}, viewport));
        QCOMPARE(viewport.pixel(0, 0), PackColour(700, 470));
        QCOMPARE(viewport.pixel(67, 41), PackColour(767, 511));
        QCOMPARE(viewport.pixel(68, 41), qRgb(0, 0, 0)); // right of the map
        QCOMPARE(viewport.pixel(10, 42), qRgb(0, 0, 0)); // below it
        // A negative origin puts black before the map: pixel (5, 3) holds map pixel (0, 0).
        QVERIFY(pack.Extract(3, {-5, -3}, viewport));
        QCOMPARE(viewport.pixel(4, 2), qRgb(0, 0, 0));
        QCOMPARE(viewport.pixel(5, 3), PackColour(0, 0));
        QVERIFY(!pack.Extract(2, {0, 0}, viewport)); // that step was never opened
    }

    // The tile cache is bounded by what a paint shows: a pan across the whole step keeps only
    // about twice the view's tiles, and the view shows the map at the right place throughout.
    void tileCacheIsBoundedByTheView() {
        QTemporaryDir packDir;
        QVERIFY(WritePackFile(packDir.filePath("vellum2.bmp"), 3072, 2048));
        auto profile = NewProfile();
        MapPack pack(*profile);
        pack.SetFolder(packDir.path());
        QString message;
        QCOMPARE(pack.Open(1, message), MapPack::OpenResult::Opened);
        // The 2:1 step's 3072 x 2048 pixels form the 6 x 4 tiles the loop visits.
        MapTiles tiles(pack);
        MapViewport viewport;
        viewport.SetViewSize({400, 300});
        viewport.SetScale(0.5); // the 2:1 step at its own size: a view meets at most 2 x 2 tiles
        QImage view(400, 300, QImage::Format_RGB32);
        // Over the step's 6 x 4 tiles and back to the start.
        for (int at = 0; at <= 24; ++at) {
            // The 25th position (at = 24) returns to the first centre, (500, 500).
            viewport.SetCentre(QPointF(500 + 1000 * (at % 6), 500 + 1000 * (at / 6 % 4)));
            QPainter painter(&view);
            tiles.Draw(painter, viewport, 1, false, true);
            painter.end();
            // The limit is 2 * 4 + 8 tiles; it fails if tiles from earlier positions are kept
            // without bound.
            QVERIFY2(tiles.Count() <= 2 * 4 + 8, qPrintable(QString::number(tiles.Count())));
            // At scale 0.5 the 2:1 step is drawn at its own size, so view pixel p shows step pixel
            // corner + p, where corner is the visible world's top-left halved.
            const QPoint corner = (viewport.VisibleWorld().topLeft() / 2).toPoint();
            for (const QPoint pixel : {QPoint(0, 0), QPoint(399, 299), QPoint(217, 101)})
                QCOMPARE(view.pixel(pixel), PackColour(corner.x() + pixel.x(), corner.y() + pixel.y()));
        }
    }

    void clothMapIsBuiltIn() {
        const QImage& cloth = ClothMapImage();
        // The built-in image is RGB32, while the resource it comes from is 8-bit indexed with 256
        // colours.
        QCOMPARE(cloth.size(), QSize(638, 628));
        QCOMPARE(cloth.format(), QImage::Format_RGB32);
        const QImage original(":/map/clothmap.bmp");
        QCOMPARE(original.format(), QImage::Format_Indexed8);
        QCOMPARE(original.colorCount(), 256);
    }
};

// Runs without a GUI application: this class paints only into images and builds no widgets.
QTEST_GUILESS_MAIN(TestMapModel)
#include "tst_mapmodel.moc"
