// The map frame's raster: masks blended as the painter blends the same pictures, in bands on every core,
// straight into the painter's image or through a scratch image when it cannot; masks in
// their colours; lines with their dash patterns.
#include "map/MapRaster.h"
#include "map/MapSprites.h"
#include <QPainter>
#include <QRandomGenerator>
#include <QScreen>
#include <QWidget>
#include <QtTest>

namespace {
// The largest difference of any channel between two images of one size.
int MaxDifference(const QImage& a, const QImage& b) {
    const QImage left = a.convertToFormat(QImage::Format_ARGB32),
                 right = b.convertToFormat(QImage::Format_ARGB32);
    int most = 0;
    for (int y = 0; y < left.height(); ++y)
        for (int x = 0; x < left.width(); ++x) {
            const QRgb p = left.pixel(x, y), q = right.pixel(x, y);
            most = std::max({most, std::abs(qRed(p) - qRed(q)), std::abs(qGreen(p) - qGreen(q)),
                             std::abs(qBlue(p) - qBlue(q)), std::abs(qAlpha(p) - qAlpha(q))});
        }
    return most;
}

// Random masks in random colours over a random background, as the raster draws them and as
// the painter draws the same pictures in colour; several cross the edges and the bands.
struct Scene {
    struct Item {
        QImage mask, coloured;
        QPoint at;
        QRgb foreground, shadow;
    };
    QImage background;
    std::vector<Item> items;

    explicit Scene(QSize size) : background(size, QImage::Format_RGB32) {
        QRandomGenerator random(3);
        for (int y = 0; y < size.height(); ++y)
            for (int x = 0; x < size.width(); ++x)
                background.setPixel(x, y, 0xff000000 | random.generate());
        for (int i = 0; i < 300; ++i) {
            // Each pixel transparent, opaque or partly covered, shared out between the colours.
            QImage twoTone(1 + random.bounded(40), 1 + random.bounded(30),
                           QImage::Format_ARGB32_Premultiplied);
            for (int y = 0; y < twoTone.height(); ++y)
                for (int x = 0; x < twoTone.width(); ++x) {
                    const int alpha = std::array{0, 255, int(random.bounded(256))}[random.bounded(3)];
                    const int green = random.bounded(alpha + 1);
                    twoTone.setPixel(x, y, qRgba(alpha - green, green, 0, alpha));
                }
            Item item{MapRaster::Mask(twoTone),
                      {},
                      QPoint(random.bounded(-30, size.width()), random.bounded(-20, size.height())),
                      qRgb(random.bounded(256), random.bounded(256), random.bounded(256)),
                      qRgb(random.bounded(256), random.bounded(256), random.bounded(256))};
            // The colours the mask stands for: each share of fifteenths of its colour.
            item.coloured = QImage(twoTone.size(), QImage::Format_ARGB32_Premultiplied);
            for (int y = 0; y < twoTone.height(); ++y)
                for (int x = 0; x < twoTone.width(); ++x) {
                    const int shares = item.mask.constScanLine(y)[x], front = shares & 15, back = shares >> 4;
                    auto channel = [&](int (*of)(QRgb)) {
                        return (of(item.foreground) * front + of(item.shadow) * back + 7) / 15;
                    };
                    item.coloured.setPixel(
                        x, y, qRgba(channel(qRed), channel(qGreen), channel(qBlue), (front + back) * 17));
                }
            // Half as a plain copy, whose rows are not padded.
            if (i % 2)
                item.mask = item.mask.copy();
            items.push_back(item);
        }
    }
    // The first half of the items in one layer, the rest in another drawn after it.
    void Record(MapRaster::Layer& first, MapRaster::Layer& second) const {
        for (size_t i = 0; i < items.size(); ++i)
            (i < items.size() / 2 ? first : second)
                .AddMask(MapRaster::ViewOf(items[i].mask), items[i].at, items[i].foreground, items[i].shadow);
    }
    QImage PaintedByThePainter(QRect exposed) const {
        QImage image = background.copy();
        QPainter painter(&image);
        painter.setClipRect(exposed);
        for (const Item& item : items)
            painter.drawImage(item.at, item.coloured);
        return image;
    }
};

// A widget that paints its part of a scene through the raster.
class RasterWidget : public QWidget {
public:
    explicit RasterWidget(const Scene& scene, QWidget* parent) : QWidget(parent), scene(scene) {
        setAttribute(Qt::WA_OpaquePaintEvent);
    }
    int painted = 0;

protected:
    void paintEvent(QPaintEvent* event) override {
        MapRaster::Layer first, second;
        scene.Record(first, second);
        QPainter painter(this);
        painter.setClipRect(event->rect());
        MapRaster().Paint(painter, scene.background, event->rect(), {&first, &second});
        ++painted;
    }

private:
    const Scene& scene;
};
} // namespace

class TestMapRaster : public QObject {
    Q_OBJECT

private slots:
    // Each way into a painter gives what the painter's own blending gives: straight into an
    // image (also a moved one), through a scratch image when the painter scales or clips to
    // more than one rectangle. Taller than a band, so masks cross bands.
    void masksBlendAsThePainterDoes_data() {
        QTest::addColumn<int>("format");
        QTest::addColumn<QPoint>("shift");
        QTest::addColumn<bool>("scaled");
        QTest::addColumn<bool>("twoRects");
        QTest::newRow("RGB32") << int(QImage::Format_RGB32) << QPoint() << false << false;
        QTest::newRow("premultiplied ARGB32")
            << int(QImage::Format_ARGB32_Premultiplied) << QPoint() << false << false;
        QTest::newRow("moved") << int(QImage::Format_RGB32) << QPoint(17, 9) << false << false;
        QTest::newRow("RGB16 through scratch") << int(QImage::Format_RGB16) << QPoint() << false << false;
        QTest::newRow("clip of two rectangles") << int(QImage::Format_RGB32) << QPoint() << false << true;
        QTest::newRow("scaled by 2") << int(QImage::Format_RGB32) << QPoint() << true << false;
    }
    void masksBlendAsThePainterDoes() {
        QFETCH(int, format);
        QFETCH(QPoint, shift);
        QFETCH(bool, scaled);
        QFETCH(bool, twoRects);
        const Scene scene(QSize(240, 1400));
        const QRect exposed(5, 3, 220, 1390);
        MapRaster::Layer first, second;
        scene.Record(first, second);
        const int factor = scaled ? 2 : 1;
        QImage frame(scene.background.size() * factor + QSize(shift.x(), shift.y()), QImage::Format(format));
        frame.fill(Qt::magenta);
        QPainter painter(&frame);
        painter.translate(shift);
        painter.scale(factor, factor);
        if (twoRects)
            painter.setClipRegion(QRegion(0, 0, 240, 700) + QRegion(0, 800, 240, 600));
        MapRaster().Paint(painter, scene.background, exposed, {&first, &second});
        painter.end();

        QImage expected = scene.PaintedByThePainter(exposed);
        if (twoRects) {
            // The raster is drawn inside the clip only.
            QImage outside = frame.copy(0, 700, 240, 100);
            QCOMPARE(outside.pixel(10, 50), QColor(Qt::magenta).rgb());
            QVERIFY(MaxDifference(frame.copy(exposed & QRect(0, 0, 240, 700)),
                                  expected.copy(exposed & QRect(0, 0, 240, 700))) <= 2);
            return;
        }
        const QImage drawn = frame.copy(QRect(shift, frame.size() - QSize(shift.x(), shift.y())))
                                 .scaled(scene.background.size())
                                 .convertToFormat(QImage::Format(format));
        expected = expected.convertToFormat(QImage::Format(format));
        const int difference = MaxDifference(drawn.copy(exposed), expected.copy(exposed));
        QVERIFY2(difference <= (format == QImage::Format_RGB16 ? 10 : 2), qPrintable(QString::number(difference)));
        // Outside the exposed rectangle the frame is left as it was.
        QCOMPARE(frame.pixel(shift + QPoint(2 * factor, 1)), frame.pixel(0, 0));
    }

    // A widget inside a window draws at its place in the window's image and nowhere else.
    void widgetDrawsAtItsPlaceInTheWindow() {
        const Scene scene(QSize(160, 120));
        QWidget window;
        window.setAutoFillBackground(true);
        QPalette palette;
        palette.setColor(QPalette::Window, Qt::magenta);
        window.setPalette(palette);
        window.resize(300, 220);
        auto* widget = new RasterWidget(scene, &window);
        widget->setGeometry(30, 40, 160, 120);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        widget->repaint();
        QVERIFY(widget->painted > 0);
        const QImage shot =
            window.screen()->grabWindow(window.winId()).toImage().convertToFormat(QImage::Format_RGB32);
        QCOMPARE(shot.pixel(10, 10), QColor(Qt::magenta).rgb());
        QCOMPARE(shot.pixel(200, 170), QColor(Qt::magenta).rgb());
        QVERIFY(MaxDifference(shot.copy(30, 40, 160, 120),
                              scene.PaintedByThePainter(QRect(0, 0, 160, 120))) <= 2);
    }

    // A label's mask in a member's colours looks like the text drawn in those colours over
    // its shadow, within the mask's sixteen steps of coverage.
    void textMaskInColours() {
        MapSprites sprites;
        const QRgb foreground = qRgb(250, 200, 20), shadow = qRgb(10, 20, 140);
        const MapRaster::MaskView mask = sprites.Label(this, "Ann +12", "Arial");
        QImage background(mask.size + QSize(20, 10), QImage::Format_RGB32);
        background.fill(qRgb(90, 120, 60));
        MapRaster::Layer layer;
        layer.AddMask(mask, {10, 5}, foreground, shadow);
        QImage frame(background.size(), QImage::Format_RGB32);
        QPainter painter(&frame);
        MapRaster().Paint(painter, background, frame.rect(), {&layer});
        painter.end();

        QImage expected = background.copy();
        QPainter reference(&expected);
        const QFont font = LabelFont("Arial");
        const int baseline = 5 + 1 + QFontMetrics(font).ascent();
        reference.setFont(font);
        reference.setPen(QColor(shadow));
        reference.drawText(10, baseline + 1, QStringLiteral("Ann +12"));
        reference.drawText(12, baseline - 1, QStringLiteral("Ann +12"));
        reference.setPen(QColor(foreground));
        reference.drawText(11, baseline, QStringLiteral("Ann +12"));
        reference.end();
        QVERIFY(frame != background); // something was drawn
        QVERIFY2(MaxDifference(frame, expected) <= 12,
                 qPrintable(QString::number(MaxDifference(frame, expected))));
        // The suffix's mask is the same text's.
        auto image = [](const MapRaster::MaskView& view) {
            return QImage(view.bytes, view.size.width(), view.size.height(), view.stride,
                          QImage::Format_Grayscale8);
        };
        QCOMPARE(image(sprites.SuffixMask(12, "Arial")), image(sprites.Label(&sprites, " +12", "Arial")));
    }

    // Lines: both ends drawn, the patterns of dots (1 on, 2 off) and dash-dot (4, 2, 1, 2), the
    // pattern running on along a polyline, a line from far outside drawn only where it shows.
    void linesFollowTheirPattern_data() {
        QTest::addColumn<int>("dash");
        QTest::addColumn<QString>("row");
        QTest::newRow("solid") << int(MapRaster::Dash::Solid) << "#####################";
        QTest::newRow("dots") << int(MapRaster::Dash::Dot) << "#..#..#..#..#..#..#..";
        QTest::newRow("dash-dot") << int(MapRaster::Dash::DashDot) << "####..#..####..#..###";
    }
    void linesFollowTheirPattern() {
        QFETCH(int, dash);
        QFETCH(QString, row);
        QImage background(40, 40, QImage::Format_RGB32);
        background.fill(Qt::black);
        const QRgb red = qRgb(255, 0, 0);
        MapRaster::Layer layer;
        layer.AddLine({5, 10}, {25, 10}, red, MapRaster::Dash(dash));
        // The same pattern around a corner: 10 pixels right, then 10 down.
        const QPoint corner[3] = {{5, 20}, {15, 20}, {15, 30}};
        layer.AddPolyline(corner, 3, red, MapRaster::Dash(dash));
        layer.AddLine({-100000, 35}, {39, 35}, red);
        QImage frame(background.size(), QImage::Format_RGB32);
        QPainter painter(&frame);
        MapRaster().Paint(painter, background, frame.rect(), {&layer});
        painter.end();
        QString drawn, around;
        for (int x = 5; x <= 25; ++x)
            drawn += frame.pixel(x, 10) == red ? '#' : '.';
        QCOMPARE(drawn, row);
        for (int x = 5; x <= 15; ++x)
            around += frame.pixel(x, 20) == red ? '#' : '.';
        for (int y = 21; y <= 30; ++y)
            around += frame.pixel(15, y) == red ? '#' : '.';
        QCOMPARE(around, row);
        for (int x = 0; x < 40; ++x)
            QCOMPARE(frame.pixel(x, 35), red);
        QCOMPARE(frame.pixel(4, 10), qRgb(0, 0, 0));
        QCOMPARE(frame.pixel(26, 10), qRgb(0, 0, 0));
    }
};

QTEST_MAIN(TestMapRaster)
#include "tst_mapraster.moc"
