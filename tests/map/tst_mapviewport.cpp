// The map's widget-free rules: the viewport's transform, zoom about an anchor, clamping and
// fitting; the map-pack step for a scale; label placement without overlaps.
#include "map/MapLabelPlacer.h"
#include "map/MapViewport.h"
#include <QRandomGenerator>
#include <QtTest>

namespace {
bool Near(QPointF a, QPointF b) {
    return std::abs(a.x() - b.x()) < 1e-6 && std::abs(a.y() - b.y()) < 1e-6;
}

MapViewport Viewport(QSizeF world, QSizeF view, double scale, QPointF centre) {
    MapViewport viewport;
    viewport.SetWorldSize(world);
    viewport.SetViewSize(view);
    viewport.SetScale(scale);
    viewport.SetCentre(centre);
    return viewport;
}
} // namespace

class TestMapViewport : public QObject {
    Q_OBJECT

private slots:
    // The world point under the pointer stays under it while zooming in and out.
    void anchorStaysUnderThePointer_data() {
        QTest::addColumn<QPointF>("anchor");
        QTest::addColumn<double>("notches");
        QTest::newRow("in at the middle") << QPointF(400, 300) << 1.0;
        QTest::newRow("in near a corner") << QPointF(30, 20) << 3.0;
        QTest::newRow("out off-centre") << QPointF(700, 100) << -2.0;
        QTest::newRow("half a notch") << QPointF(123.5, 456.25) << 0.5;
        QTest::newRow("deep in") << QPointF(250, 250) << 16.0;
    }
    void anchorStaysUnderThePointer() {
        QFETCH(QPointF, anchor);
        QFETCH(double, notches);
        MapViewport viewport = Viewport({6144, 4096}, {800, 600}, 0.5, {3000, 2000});
        const QPointF world = viewport.ViewToWorld(anchor);
        viewport.ZoomNotches(anchor, notches);
        QVERIFY(Near(viewport.WorldToView(world), anchor));
        QVERIFY(std::abs(viewport.Scale() - 0.5 * std::pow(MapViewport::kNotchFactor, notches)) < 1e-9);
        // And back: the same place at the same scale.
        viewport.ZoomNotches(anchor, -notches);
        QVERIFY(Near(viewport.Centre(), {3000, 2000}));
    }

    void scaleIsClampedFromTheWholeWorldToEightTimes_data() {
        QTest::addColumn<double>("asked");
        QTest::addColumn<double>("scale");
        // 800 x 600 over 6144 x 4096: the whole world fits at 800 / 6144.
        QTest::newRow("too far out") << 0.01 << 800.0 / 6144;
        QTest::newRow("between") << 0.3 << 0.3;
        QTest::newRow("eight times the 1:1 step") << 8.0 << 8.0;
        QTest::newRow("too far in") << 50.0 << 8.0;
        QTest::newRow("not a number") << std::nan("") << 800.0 / 6144;
    }
    void scaleIsClampedFromTheWholeWorldToEightTimes() {
        QFETCH(double, asked);
        const MapViewport viewport = Viewport({6144, 4096}, {800, 600}, asked, {3072, 2048});
        QTEST(viewport.Scale(), "scale");
    }

    // The view never shows beyond the world where the world is larger, and centres it where
    // it is smaller (no margin in a corner).
    void centreIsClamped_data() {
        QTest::addColumn<QSizeF>("view");
        QTest::addColumn<double>("scale");
        QTest::addColumn<QPointF>("asked");
        QTest::addColumn<QPointF>("centre");
        QTest::newRow("inside") << QSizeF(800, 600) << 1.0 << QPointF(3000, 2000) << QPointF(3000, 2000);
        QTest::newRow("top-left corner") << QSizeF(800, 600) << 1.0 << QPointF(0, 0) << QPointF(400, 300);
        QTest::newRow("bottom-right corner")
            << QSizeF(800, 600) << 2.0 << QPointF(9000, 9000) << QPointF(6144 - 200, 4096 - 150);
        // The whole world in a wide and in a tall view: centred both ways, the same margin each side.
        QTest::newRow("wide view") << QSizeF(3000, 1000) << 0.0 << QPointF(100, 100) << QPointF(3072, 2048);
        QTest::newRow("tall view") << QSizeF(500, 2000) << 0.0 << QPointF(6000, 4000) << QPointF(3072, 2048);
    }
    void centreIsClamped() {
        QFETCH(QSizeF, view);
        QFETCH(double, scale);
        QFETCH(QPointF, asked);
        QFETCH(QPointF, centre);
        const MapViewport viewport = Viewport({6144, 4096}, view, scale, asked);
        QVERIFY(Near(viewport.Centre(), centre));
        const QRectF world(viewport.WorldToView({0, 0}), viewport.WorldToView({6144, 4096}));
        const double left = world.left(), right = view.width() - world.right();
        const double top = world.top(), bottom = view.height() - world.bottom();
        QVERIFY(left <= 1e-6 ? right <= 1e-6 : std::abs(left - right) < 1e-6);
        QVERIFY(top <= 1e-6 ? bottom <= 1e-6 : std::abs(top - bottom) < 1e-6);
    }

    void fitShowsTheRectangle_data() {
        QTest::addColumn<QRectF>("rect");
        QTest::addColumn<double>("largest");
        QTest::addColumn<double>("scale");
        QTest::newRow("members far apart") << QRectF(1000, 1000, 1600, 600) << 1.0 << 0.5;
        QTest::newRow("one point: the largest scale") << QRectF(2000, 2000, 0, 0) << 1.0 << 1.0;
        QTest::newRow("more than the world") << QRectF(-100, -100, 9000, 9000) << 1.0 << 800.0 / 6144;
    }
    void fitShowsTheRectangle() {
        QFETCH(QRectF, rect);
        QFETCH(double, largest);
        MapViewport viewport = Viewport({6144, 4096}, {800, 600}, 1, {0, 0});
        viewport.Fit(rect, largest);
        QTEST(viewport.Scale(), "scale");
        const QRectF shown = viewport.VisibleWorld();
        const QRectF inWorld = rect.intersected(QRectF(0, 0, 6144, 4096));
        if (inWorld.isEmpty())
            QVERIFY(shown.contains(rect.center()));
        else
            QVERIFY(shown.adjusted(-1e-6, -1e-6, 1e-6, 1e-6).contains(inWorld));
    }

    void panMovesThePicture() {
        MapViewport viewport = Viewport({6144, 4096}, {800, 600}, 2, {3000, 2000});
        viewport.PanBy({100, -50});
        QVERIFY(Near(viewport.Centre(), {2950, 2025}));
        viewport.PanBy({1e9, 0}); // stops at the world's edge
        QVERIFY(Near(viewport.Centre(), {200, 2025}));
    }

    void nearestPackStep_data() {
        QTest::addColumn<double>("scale");
        QTest::addColumn<bool>("fullSize");
        QTest::addColumn<int>("step");
        QTest::newRow("1:1") << 1.0 << true << 0;
        QTest::newRow("zoomed in past 1:1") << 8.0 << true << 0;
        QTest::newRow("without the 1:1 file") << 1.0 << false << 1;
        QTest::newRow("nearer 2:1") << 0.6 << true << 1;
        QTest::newRow("nearer 1:1") << 0.75 << true << 0;
        QTest::newRow("4:1") << 0.25 << true << 2;
        QTest::newRow("whole world") << 0.05 << true << 3;
    }
    void nearestPackStep() {
        QFETCH(double, scale);
        QFETCH(bool, fullSize);
        QTEST(NearestPackStep(scale, fullSize), "step");
    }

    // 1,000 labels at random places (a fixed seed): none covers another, every one is placed
    // or grouped into a placed one, and the same input gives the same places.
    void labelsNeverOverlapAndAreDeterministic() {
        QRandomGenerator random(1234);
        std::vector<MapLabel> labels(1000);
        for (MapLabel& label : labels) {
            label.anchor = QPoint(random.bounded(1200), random.bounded(800));
            label.size = QSize(30 + random.bounded(70), 14);
        }
        const auto suffix = [](int, int count) { return 12 + 7 * int(QString::number(count).size()); };
        MapLabelPlacer placer;
        std::vector<MapLabel> first = labels;
        placer.Place(first, QRect(0, 0, 1200, 800), suffix);
        int placed = 0, grouped = 0;
        for (size_t i = 0; i < first.size(); ++i) {
            if (first[i].group >= 0) {
                ++grouped;
                QVERIFY(first[i].rect.isNull());
                QCOMPARE(first[first[i].group].group, -1);
                continue;
            }
            ++placed;
            QVERIFY(first[i].rect.width() >= first[i].size.width());
            for (size_t j = i + 1; j < first.size(); ++j)
                QVERIFY2(first[j].group >= 0 || !first[i].rect.intersects(first[j].rect),
                         qPrintable(QStringLiteral("labels %1 and %2 overlap").arg(i).arg(j)));
        }
        QVERIFY(placed > 300);
        QVERIFY(grouped > 0);
        int joined = 0;
        for (const MapLabel& label : first)
            joined += label.grouped;
        QCOMPARE(joined, grouped);
        std::vector<MapLabel> second = labels;
        placer.Place(second, QRect(0, 0, 1200, 800), suffix);
        for (size_t i = 0; i < first.size(); ++i) {
            QCOMPARE(second[i].rect, first[i].rect);
            QCOMPARE(second[i].group, first[i].group);
        }
    }

    // Labels at one dot take the places right, left, above and below it; the next one joins
    // the label right of the dot, which then shows "+1".
    void firstFreePlaceAroundTheDot() {
        std::vector<MapLabel> labels(5);
        for (MapLabel& label : labels) {
            label.anchor = QPoint(100, 100);
            label.size = QSize(40, 14);
        }
        MapLabelPlacer placer;
        placer.Place(labels, QRect(0, 0, 400, 300), [](int, int) { return 10; });
        QCOMPARE(labels[1].rect, QRect(55, 93, 40, 14));
        QCOMPARE(labels[2].rect, QRect(80, 79, 40, 14));
        QCOMPARE(labels[3].rect, QRect(80, 107, 40, 14));
        QCOMPARE(labels[4].group, 0);
        QCOMPARE(labels[0].grouped, 1);
        QVERIFY(labels[0].suffixShown);
        QCOMPARE(labels[0].rect.size(), QSize(50, 14));
        QCOMPARE(labels[0].rect.topLeft(), QPoint(105, 93));
    }

    // Optional labels (landmarks) come after the others have their places and " +N": one whose
    // places are all taken is left out and joins nobody; one with room takes its first place.
    void optionalLabelsTakeOnlyFreePlaces() {
        std::vector<MapLabel> labels(7);
        for (MapLabel& label : labels) {
            label.anchor = QPoint(100, 100);
            label.size = QSize(40, 14);
        }
        labels[5].optional = labels[6].optional = true;
        labels[6].anchor = QPoint(300, 200);
        MapLabelPlacer placer;
        placer.Place(labels, QRect(0, 0, 400, 300), [](int, int) { return 10; });
        QCOMPARE(labels[0].grouped, 1);
        QCOMPARE(labels[0].rect, QRect(105, 93, 50, 14));
        QVERIFY(labels[5].rect.isEmpty());
        QCOMPARE(labels[5].group, -1);
        QCOMPARE(labels[6].rect, QRect(305, 193, 40, 14));
    }

    // A pinned label stays inside the view.
    void pinnedLabelKeepsInside() {
        std::vector<MapLabel> labels(1);
        labels[0].anchor = QPoint(399, 150);
        labels[0].size = QSize(60, 14);
        labels[0].keepInside = true;
        MapLabelPlacer placer;
        placer.Place(labels, QRect(0, 0, 400, 300), [](int, int) { return 10; });
        QVERIFY(QRect(0, 0, 400, 300).contains(labels[0].rect));
    }
};

QTEST_APPLESS_MAIN(TestMapViewport)
#include "tst_mapviewport.moc"
