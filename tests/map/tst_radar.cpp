// The radar (the map's second view in a window of its own above the game) and the chat overlay
// of map views, on Qt's offscreen platform.
#include "RadarFixture.h"
#include "common/ColourMarks.h"
#include "map/MapChatOverlay.h"
#include "map/MapCommands.h"
#include "map/MapText.h"
#include "map/MapView.h"
#include "map/OverlayLines.h"
#include "map/RadarWindow.h"
#include <QAction>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QtTest>

namespace {
QStringList Texts(const OverlayLines& lines) {
    QStringList texts;
    for (const OverlayLine& line : lines.Lines())
        texts.append(line.text);
    return texts;
}

QImage Paint(MapView* view) {
    QImage image(view->size(), QImage::Format_RGB32);
    QPainter painter(&image);
    view->PaintMap(painter, image.rect());
    return image;
}

int CountPixels(const QImage& image, const QRect& area, bool (*match)(QRgb)) {
    int count = 0;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            count += match(image.pixel(x, y));
    return count;
}

bool IsWhite(QRgb p) {
    return qRed(p) > 200 && qGreen(p) > 200 && qBlue(p) > 200;
}

// A left-button event with the cursor at a screen point.
void SendMouse(QWidget* widget, QEvent::Type type, QPoint global, Qt::MouseButtons buttons) {
    QMouseEvent event(type, widget->mapFromGlobal(global), global,
                      type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton, buttons, Qt::NoModifier);
    QCoreApplication::sendEvent(widget, &event);
}

// The typed text's green, also where a thin glyph is antialiased to part of its strength.
bool IsOverlayGreen(QRgb p) {
    return qGreen(p) > 60 && qGreen(p) > 2 * qRed(p) && qGreen(p) > 2 * qBlue(p);
}
} // namespace

class TestRadar : public QObject {
    Q_OBJECT
    std::unique_ptr<RadarFixture> f;

private slots:
    void init() { f = std::make_unique<RadarFixture>(); }
    void cleanup() { f.reset(); }

    // Overlay lines: colour marks out, cut at carriage returns and by width, newest first.
    void overlayPieces_data() {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<int>("width");
        QTest::addColumn<QStringList>("pieces");
        QTest::newRow("two carriage-return parts")
            << QByteArray("<bob> hi\rsecond part") << 120 << QStringList{"<bob> hi", "second part"};
        QTest::newRow("colour marks")
            << Colour(13) + "Error: " + Colour(5) + "x" + Colour(1) << 60 << QStringList{"Error: x"};
        QTest::newRow("a mark takes two digits at most") << QByteArray("\x0b"
                                                                       "123")
                                                         << 60 << QStringList{"3"};
        QTest::newRow("cut by width") << QByteArray("abcdefg") << 18 << QStringList{"abc", "def", "g"};
        QTest::newRow("trailing return, empty parts")
            << QByteArray("a\r\rb\r\n") << 60 << QStringList{"a", "b"};
        QTest::newRow("surrogate pair kept whole") << QString::fromUtf8("a\U0001F600b").toUtf8() << 12
                                                   << QStringList{"a", QString::fromUtf8("\U0001F600"), "b"};
        QTest::newRow("narrower than one character") << QByteArray("ab") << 3 << QStringList{"a", "b"};
    }
    void overlayPieces() {
        QFETCH(QByteArray, text);
        QFETCH(int, width);
        QFETCH(QStringList, pieces);
        QCOMPARE(OverlayPieces(text, width / 6), pieces);
        OverlayLines lines(f->clock);
        lines.Add(text, width / 6, 15);
        std::reverse(pieces.begin(), pieces.end());
        QCOMPARE(Texts(lines), pieces); // the last piece is the newest, nearest the bottom
    }

    void lineStaysUntilItsTimeoutHasPassed() {
        OverlayLines lines(f->clock);
        lines.Add("one", 50, 15);
        f->clock.now += 15'000;
        QVERIFY(!lines.DropExpired());
        QCOMPARE(lines.Lines().size(), size_t(1));
        QCOMPARE(lines.NextExpiryIn(), std::optional<int64_t>(0));
        f->clock.now += 1;
        QVERIFY(lines.DropExpired());
        QVERIFY(lines.Lines().empty());
        QCOMPARE(lines.NextExpiryIn(), std::nullopt);
    }

    void overlayDrawsTypedTextInGreenAndLinesInWhite() {
        MapWindow* window = f->OpenWindow();
        MapView* view = window->View();
        // Rows measured from the overlay font, whatever face stands in for it here.
        const QFontMetrics metrics(LabelFont("Overlay"));
        const int typedBaseline = view->height() - metrics.descent() - 4;
        const QRect typedRow(0, typedBaseline - metrics.ascent(), view->width(),
                             view->height() - typedBaseline + metrics.ascent());
        const int lineBaseline = typedBaseline - metrics.lineSpacing();
        const QRect lineRow(0, lineBaseline - metrics.ascent(), view->width(),
                            metrics.ascent() + metrics.descent());
        window->AddOverlayText("hello there");
        QImage image = Paint(view);

        QVERIFY(CountPixels(image, typedRow, IsOverlayGreen) >= 4); // the "_" cursor
        QVERIFY(CountPixels(image, lineRow, IsWhite) > 20);

        // Still there at t + 15, gone at the first redraw after that.
        f->clock.now += 15'000;
        QVERIFY(CountPixels(Paint(view), lineRow, IsWhite) > 20);
        f->clock.now += 1'000;
        QCOMPARE(CountPixels(Paint(view), lineRow, IsWhite), 0);
        QVERIFY(window->Overlay()->Lines().Lines().empty());

        // With OverlayChat Off nothing is added, and what was there is not drawn.
        window->AddOverlayText("kept");
        f->settings.OverlayChat = false;
        window->AddOverlayText("dropped");
        QCOMPARE(Texts(window->Overlay()->Lines()), QStringList{"kept"});
        image = Paint(view);
        QCOMPARE(CountPixels(image, lineRow, IsWhite), 0);
        QCOMPARE(CountPixels(image, typedRow, IsOverlayGreen), 0);
    }

    void expiredLinesLeaveWithoutAPaint() {
        f->settings.OverlayTimeout = 0;
        MapWindow* window = f->OpenWindow();
        window->hide(); // no paints at all
        window->AddOverlayText("short-lived");
        QCOMPARE(window->Overlay()->Lines().Lines().size(), size_t(1));
        f->clock.now += 1;
        QTRY_VERIFY(window->Overlay()->Lines().Lines().empty());
    }

    // What the channel shows reaches the overlay of its own map only, by the width of the view.
    void shownLinesReachTheirMapsOverlay() {
        MapWindow* window = f->OpenWindow();
        window->View()->resize(60, 300);
        f->manager->ShowOverlay("*c", "<bob> hello world");
        f->manager->ShowOverlay("*other", "not here");
        f->manager->ShowOverlay("*c", {}); // a redraw only
        QCOMPARE(Texts(window->Overlay()->Lines()), (QStringList{"o world", "<bob> hell"}));
        QVERIFY(window->View()->membersReady);
        f->manager->ShowOverlay({}, "to all");
        QCOMPARE(window->Overlay()->Lines().Lines().front().text, QString("to all"));
    }

    void radarTakesTheMapsPlaceAndGivesBackItsView() {
        MapWindow* window = f->OpenWindow();
        MapView* view = window->View();
        view->ShowWorld(0.5, {700, 900});
        Paint(view);
        window->AddOverlayText("before");

        window->Commands()->radarAction->trigger();
        RadarWindow* radar = window->Radar();
        QVERIFY(radar);
        QVERIFY(radar->isVisible());
        QVERIFY(!window->isVisible());
        QVERIFY(radar->windowFlags() & Qt::WindowStaysOnTopHint);
        QVERIFY(radar->windowFlags() & Qt::Tool);
        // The first radar is 250 x 250, whatever the map's size.
        QCOMPARE(radar->size(), QSize(RadarWindow::kFirstSide, RadarWindow::kFirstSide));
        MapView* radarView = radar->View();
        Paint(radarView);
        QCOMPARE(radarView->style, RelativeStyle);
        QCOMPARE(radarView->viewport.Scale(), 0.5);
        QCOMPARE(radarView->viewport.Centre(), QPointF(700, 900));

        // Lines go to the radar while it is shown.
        window->AddOverlayText("on the radar");
        QCOMPARE(Texts(radar->Overlay()->Lines()), QStringList{"on the radar"});

        radarView->ShowWorld(2, {900, 1000});
        Paint(radarView);
        radar->resize(300, 280);
        // The radar's own menu turns it off.
        QMenu* menu = radar->Commands()->CreateContextMenu();
        QVERIFY(menu->actions().contains(radar->Commands()->radarAction));
        radar->Commands()->radarAction->trigger();
        delete menu;
        QTRY_VERIFY(!window->Radar());
        QVERIFY(window->isVisible());
        Paint(view);
        QCOMPARE(view->viewport.Scale(), 2.0);
        QCOMPARE(view->viewport.Centre(), QPointF(900, 1000));
        // The next radar opens at the size the last one had.
        window->ToggleRadar();
        QCOMPARE(window->Radar()->size(), QSize(300, 280));
    }

    // Opacity from 30 to 100 % in the radar's menu, remembered for the next radar.
    void radarOpacityFromItsMenu() {
        MapWindow* window = f->OpenWindow();
        window->ToggleRadar();
        std::unique_ptr<QMenu> menu(window->Radar()->Commands()->CreateContextMenu());
        QMenu* opacity = nullptr;
        for (QAction* action : menu->actions())
            if (action->menu() && action->text() == "&Opacity")
                opacity = action->menu();
        QVERIFY(opacity);
        QStringList texts;
        for (QAction* action : opacity->actions())
            texts.append(action->text());
        QCOMPARE(texts, (QStringList{"30 %", "40 %", "50 %", "60 %", "70 %", "80 %", "90 %", "100 %"}));
        QVERIFY(opacity->actions().last()->isChecked());
        opacity->actions().at(2)->trigger();
        QVERIFY(std::abs(window->Radar()->windowOpacity() - 0.5) < 0.01);
        menu.reset();
        window->ToggleRadar();
        window->ToggleRadar();
        QVERIFY(std::abs(window->Radar()->windowOpacity() - 0.5) < 0.01);
    }

    void closingTheRadarsWindowTurnsItOff() {
        MapWindow* window = f->OpenWindow();
        window->ToggleRadar();
        window->Radar()->close();
        QTRY_VERIFY(!window->Radar());
        QVERIFY(window->isVisible());
    }

    void roundRadarShape() {
        f->settings.SquareRadar = false;
        MapWindow* window = f->OpenWindow();
        window->ToggleRadar();
        RadarWindow* radar = window->Radar();
        // Nothing composites offscreen: a shaped window.
        QCOMPARE(radar->Shape(), RadarShape::RoundMasked);
        QVERIFY(radar->windowFlags() & Qt::FramelessWindowHint);
        // A true circle in a window of any shape: as wide as it is tall.
        radar->resize(320, 200);
        const QRegion mask = radar->mask();
        const QRect disc = mask.boundingRect();
        QVERIFY(disc.left() == 60 && disc.right() == 259 && disc.height() >= 198);
        QVERIFY(mask.contains(radar->rect().center()));
        QVERIFY(mask.contains(QPoint(radar->width() / 2, 1)));
        QVERIFY(!mask.contains(QPoint(62, 2)));
        QVERIFY(!mask.contains(QPoint(radar->width() - 3, radar->height() - 3)));
        // Typed text and chat stay inside the circle.
        const QRect overlay = radar->View()->OverlayArea();
        QVERIFY(mask.contains(overlay.bottomLeft()) && mask.contains(overlay.topRight()));
        QVERIFY(overlay.width() > disc.width() / 2);
        window->ToggleRadar();

        f->settings.SquareRadar = true;
        window->ToggleRadar();
        QVERIFY(window->Radar()->mask().isEmpty());
        QVERIFY(!(window->Radar()->windowFlags() & Qt::FramelessWindowHint));
    }

    void translucentRoundRadarHasASmoothEdge() {
        MapPack pack(*f->profile);
        MapWindowShared shared;
        RadarWindow radar(new MapView(*f->channel, pack, f->services, shared), RadarShape::RoundTranslucent,
                          f->settings, f->clock, nullptr, *f->profile);
        radar.resize(200, 160);
        QVERIFY(radar.testAttribute(Qt::WA_TranslucentBackground));
        const QImage image = radar.grab().toImage();
        QCOMPARE(qAlpha(image.pixel(2, 2)), 0);
        QCOMPARE(qAlpha(image.pixel(197, 157)), 0);
        QCOMPARE(qAlpha(image.pixel(100, 80)), 255);
        // Along a row through the edge the alpha climbs through partial values.
        int partial = 0;
        for (int x = 0; x < 100; ++x)
            partial += qAlpha(image.pixel(x, 30)) > 0 && qAlpha(image.pixel(x, 30)) < 255;
        QVERIFY(partial >= 1);
        // Its corners take no clicks.
        QVERIFY(!radar.mask().contains(QPoint(3, 3)));
        QVERIFY(radar.mask().contains(QPoint(100, 1)));
    }

    // In radar mode the ".where" text under the mouse is the radar's title, not the status text.
    void radarTitleShowsTheWhereText() {
        MapWindow* window = f->OpenWindow();
        window->ToggleRadar();
        MapView* radarView = window->Radar()->View();
        SendMouse(radarView, QEvent::MouseMove, radarView->mapToGlobal(QPoint(50, 40)), Qt::NoButton);
        const QPoint world = radarView->ViewToWorld({50, 40});
        QCOMPARE(window->Radar()->windowTitle(), WhereText(world.x(), world.y(), {}));
        QVERIFY(window->Radar()->windowTitle().startsWith(".where: "));
        QVERIFY(f->host.status.isEmpty());
    }

    // A round radar moves with the mouse; a click without a drag still centres the map.
    void roundRadarIsDraggedAndClicked() {
        f->settings.SquareRadar = false;
        MapWindow* window = f->OpenWindow();
        window->ToggleRadar();
        RadarWindow* radar = window->Radar();
        MapView* radarView = radar->View();
        const QPoint start = radar->pos();
        Paint(radarView);
        const double before = radarView->viewport.Centre().x();
        const QPoint grabbed = radarView->mapToGlobal(QPoint(100, 100));
        SendMouse(radarView, QEvent::MouseButtonPress, grabbed, Qt::LeftButton);
        SendMouse(radarView, QEvent::MouseMove, grabbed + QPoint(30, 10), Qt::LeftButton);
        QCOMPARE(radar->pos(), start + QPoint(30, 10));
        SendMouse(radarView, QEvent::MouseButtonRelease, grabbed + QPoint(40, 20), Qt::NoButton);
        QCOMPARE(radar->pos(), start + QPoint(40, 20));
        QCOMPARE(radarView->viewport.Centre().x(), before);

        const QPoint clicked = radarView->mapToGlobal(QPoint(200, 125));
        SendMouse(radarView, QEvent::MouseButtonPress, clicked, Qt::LeftButton);
        SendMouse(radarView, QEvent::MouseButtonRelease, clicked, Qt::NoButton);
        Paint(radarView);
        QVERIFY(radarView->viewport.Centre().x() > before);
    }

    // Dragging a round radar's rim resizes its circle about its centre.
    void roundRadarResizesFromItsRim() {
        f->settings.SquareRadar = false;
        MapWindow* window = f->OpenWindow();
        window->ToggleRadar();
        RadarWindow* radar = window->Radar();
        MapView* radarView = radar->View();
        const QPoint centre = radar->geometry().center();
        const QPoint rim = radarView->mapToGlobal(QPoint(245, 125));
        SendMouse(radarView, QEvent::MouseButtonPress, rim, Qt::LeftButton);
        SendMouse(radarView, QEvent::MouseMove, rim + QPoint(40, 0), Qt::LeftButton);
        SendMouse(radarView, QEvent::MouseButtonRelease, rim + QPoint(40, 0), Qt::NoButton);
        QVERIFY(radar->width() > 300);
        QCOMPARE(radar->width(), radar->height());
        QVERIFY((radar->geometry().center() - centre).manhattanLength() <= 2);
    }

    // "Click-through" is off at first, offered in the radar's menu, remembered, and lets clicks
    // pass; the manager's action (also in the main window's menu) turns it off again.
    void clickThroughIsRememberedAndReversible() {
        MapWindow* window = f->OpenWindow();
        QAction* clickThrough = f->manager->ClickThroughAction();
        QVERIFY(!clickThrough->isChecked());
        window->ToggleRadar();
        RadarWindow* radar = window->Radar();
        std::unique_ptr<QMenu> menu(radar->Commands()->CreateContextMenu());
        QVERIFY(menu->actions().contains(clickThrough));
        QVERIFY(!(radar->windowFlags() & Qt::WindowTransparentForInput));

        clickThrough->trigger();
        QVERIFY(radar->windowFlags() & Qt::WindowTransparentForInput);
        QVERIFY(radar->windowHandle()->flags() & Qt::WindowTransparentForInput);
        QVERIFY(radar->isVisible());
        QCOMPARE(f->profile->GetString("Misc", "RadarClickThrough"), QString("On"));

        // A new start reads it back, and a new radar starts click-through.
        menu.reset();
        f->NewManager();
        window = f->OpenWindow();
        QVERIFY(f->manager->ClickThroughAction()->isChecked());
        window->ToggleRadar();
        QVERIFY(window->Radar()->windowFlags() & Qt::WindowTransparentForInput);
        f->manager->ClickThroughAction()->trigger();
        QVERIFY(!(window->Radar()->windowHandle()->flags() & Qt::WindowTransparentForInput));
        QCOMPARE(f->profile->GetString("Misc", "RadarClickThrough"), QString("Off"));
    }
};

QTEST_MAIN(TestRadar)
#include "tst_radar.moc"
