// A channel's map window driven as a player drives it, with real events on the shown widgets:
// the wheel zooms about the pointer, a drag pans, keys pan and zoom, a double click on a label
// follows its member; the map's shortcuts work from the filter pane; typed text takes the
// channel input's way; a quick mark shows at once; the window's state outlives it.
#include "RadarFixture.h"
#include "chat/ChatInput.h"
#include "map/MapFilterTree.h"
#include "map/MapView.h"
#include "map/MapWindow.h"
#include <QAction>
#include <QPainter>
#include <QWheelEvent>
#include <QtTest>

namespace {
constexpr uint32_t kWireRed = 0x0000ff;

QImage Paint(MapView* view) {
    QImage image(view->size(), QImage::Format_RGB32);
    QPainter painter(&image);
    view->PaintMap(painter, image.rect());
    return image;
}

// Red pixels (also antialiased ones) in an area of the image.
int RedPixels(const QImage& image, const QRect& area) {
    int count = 0;
    const QRect inside = area & image.rect();
    for (int y = inside.top(); y <= inside.bottom(); ++y)
        for (int x = inside.left(); x <= inside.right(); ++x) {
            const QRgb p = image.pixel(x, y);
            count += qRed(p) > 90 && qGreen(p) < qRed(p) / 2 && qBlue(p) < qRed(p) / 2;
        }
    return count;
}

// A wheel turn of `delta` eighths of a degree with the pointer at a point of the widget.
void Wheel(QWidget* widget, QPoint at, int delta) {
    QWheelEvent wheel(at, widget->mapToGlobal(at), {}, QPoint(0, delta), Qt::NoButton, Qt::NoModifier,
                      Qt::NoScrollPhase, false);
    QCoreApplication::sendEvent(widget, &wheel);
}

// The view point at the middle of the view, which shows the viewport's centre.
QPoint Middle(const QWidget* view) {
    return QPoint(view->width() / 2, view->height() / 2);
}

// The dot of a member standing at a view point: its 7 x 7 pixels.
QRect DotAt(QPoint point) {
    return QRect(point - QPoint(3, 3), QSize(7, 7));
}
} // namespace

class TestMapNavigation : public QObject {
    Q_OBJECT
    std::unique_ptr<RadarFixture> f;
    MapWindow* window = nullptr;
    MapView* view = nullptr;

    ChannelMember* Place(const QByteArray& nick, int x, int y) {
        if (!f->channel->FindMember(nick))
            f->channel->HandleChannelEvent("joini " + nick + " desc \r");
        ChannelMember* member = f->channel->FindMember(nick);
        member->foreground = kWireRed;
        [&] { QVERIFY(f->channel->OnMemberPosition(nick, x, y, 0, 0)); }();
        return member;
    }
    void Open() {
        window = f->OpenWindow();
        view = window->View();
        window->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(window));
        view->setFocus();
        view->RequestRedraw();
    }

private slots:
    void init() {
        f = std::make_unique<RadarFixture>();
        f->settings.OverlayChat = false;
    }
    void cleanup() { f.reset(); }

    // A new map opens on the user at a zoom that shows the surroundings.
    void newMapOpensOnTheUser() {
        f->channel->HandleChannelEvent("joini me desc \r");
        Place("me", 1500, 1200);
        Open();
        Paint(view);
        QVERIFY(view->viewport.Scale() > 0.3);
        QCOMPARE(view->WorldToView(1500, 1200), Middle(view));
    }

    void wheelZoomsAboutThePointer() {
        Place("bob", 2000, 1500);
        Open();
        view->ShowWorld(0.5, {2100, 1550});
        Paint(view);
        const QPoint dot = view->WorldToView(2000, 1500);
        QVERIFY(RedPixels(Paint(view), DotAt(dot)) > 5);
        for (int notch = 0; notch < 3; ++notch)
            Wheel(view, dot, 120);
        const QImage image = Paint(view);
        QVERIFY(std::abs(view->viewport.Scale() - 0.5 * std::pow(2, 0.75)) < 1e-9);
        // Bob is still under the pointer, drawn there.
        QCOMPARE(view->WorldToView(2000, 1500), dot);
        QVERIFY(RedPixels(image, DotAt(dot)) > 5);
        Wheel(view, dot, -360);
        Paint(view);
        QCOMPARE(view->viewport.Scale(), 0.5);
    }

    void dragPansAndAClickCentres() {
        Place("bob", 2000, 1500);
        Open();
        view->ShowWorld(1, {2000, 1500});
        const QPoint from = view->WorldToView(2000, 1500) + QPoint(60, 40); // beside bob, not on him
        const QPoint to = from + QPoint(-80, 50);
        QTest::mousePress(view, Qt::LeftButton, {}, from);
        for (int step = 1; step <= 4; ++step)
            QTest::mouseMove(view, from + (to - from) * step / 4);
        QTest::mouseRelease(view, Qt::LeftButton, {}, to);
        const QImage image = Paint(view);
        const QPoint dot = Middle(view) + (to - from);
        QCOMPARE(view->WorldToView(2000, 1500), dot);
        QVERIFY(RedPixels(image, DotAt(dot)) > 5);
        QCOMPARE(RedPixels(image, DotAt(Middle(view))), 0);

        // A click without a drag centres the map on the point clicked.
        const QPoint clicked(50, 60);
        const QPoint world = view->ViewToWorld(clicked);
        QTest::mouseClick(view, Qt::LeftButton, {}, clicked);
        Paint(view);
        QVERIFY((view->ViewToWorld(Middle(view)) - world).manhattanLength() <= 2);
    }

    void keysPanZoomAndCentre() {
        f->channel->HandleChannelEvent("joini me desc \r");
        Place("me", 1000, 1000);
        Open();
        view->ShowWorld(1, {3000, 2000});
        Paint(view);
        const QPointF start = view->viewport.Centre();
        QTest::keyClick(view, Qt::Key_Right);
        Paint(view);
        QVERIFY(view->viewport.Centre().x() > start.x());
        QTest::keyClick(view, Qt::Key_PageDown);
        Paint(view);
        QVERIFY(view->viewport.Centre().y() > start.y());
        QTest::keyClick(view, Qt::Key_Minus);
        Paint(view);
        QCOMPARE(view->viewport.Scale(), 0.5);
        QTest::keyClick(view, Qt::Key_Home);
        Paint(view);
        QCOMPARE(view->viewport.Centre(), QPointF(1000, 1000));
    }

    // A double click on a label follows its member; the bar says so; a drag ends it.
    void doubleClickOnALabelFollows() {
        Place("bob", 2000, 1500);
        Open();
        view->ShowWorld(1, {2100, 1600});
        Paint(view);
        const QRect label = view->Scene().labels.front().rect;
        QTest::mouseDClick(view, Qt::LeftButton, {}, label.center());
        QCOMPARE(view->FollowedNick(), QByteArray("bob"));
        QCOMPARE(f->host.status, QString("Following bob"));
        Place("bob", 2300, 1700);
        QImage image = Paint(view);
        QCOMPARE(view->WorldToView(2300, 1700), Middle(view));
        QVERIFY(RedPixels(image, DotAt(Middle(view))) > 5);

        const QPoint from(40, 40);
        QTest::mousePress(view, Qt::LeftButton, {}, from);
        QTest::mouseMove(view, from + QPoint(30, 0));
        QTest::mouseMove(view, from + QPoint(60, 0));
        QTest::mouseRelease(view, Qt::LeftButton, {}, from + QPoint(60, 0));
        QVERIFY(view->FollowedNick().isEmpty());
    }

    // Labels of members standing together never cover each other; the rest are grouped.
    void crowdedLabelsAreGrouped() {
        for (int i = 0; i < 30; ++i)
            Place("member" + QByteArray::number(i), 2000 + i % 3, 1500 + i / 10);
        Open();
        view->ShowWorld(1, {2000, 1500});
        Paint(view);
        const MapScene& scene = view->Scene();
        int grouped = 0;
        for (size_t i = 0; i < scene.labels.size(); ++i) {
            grouped += scene.labels[i].group >= 0;
            for (size_t j = i + 1; j < scene.labels.size(); ++j)
                QVERIFY(!scene.labels[i].rect.intersects(scene.labels[j].rect));
        }
        QVERIFY(grouped > 0);
        const QRect head = scene.labels.front().rect;
        QVERIFY(scene.LabelText(0).contains(" +"));
        QVERIFY(view->MembersAt(head.center()).size() > 1);
    }

    // The map's shortcuts work with the focus in the filter pane or on the control bar.
    void shortcutsWorkAnywhereInTheWindow() {
        Open();
        window->ToggleFilterPane();
        MapFilterTree* tree = window->FilterPane();
        tree->setFocus();
        QTRY_VERIFY(tree->hasFocus());
        Paint(view);
        const double scale = view->viewport.Scale();
        QTest::keyClick(tree, Qt::Key_Plus);
        Paint(view);
        QCOMPARE(view->viewport.Scale(), scale * 2);
        QTest::keyClick(tree, Qt::Key_A, Qt::ControlModifier);
        QVERIFY(view->AutoCentre());
        QTest::keyClick(tree, Qt::Key_I, Qt::ControlModifier);
        QCOMPARE(view->style, int(RelativeStyle));
        QTest::keyClick(tree, Qt::Key_Y, Qt::ControlModifier);
        QCOMPARE(view->style, int(ClothMapStyle));
    }

    // Enter in the map sends through the channel's input: its history, its commands, and the
    // message while not registered.
    void typedTextTakesTheChannelInputsWay() {
        ChannelInput input({&f->link, &f->link, &f->link}, "#c");
        f->services.channelInput = [&](const QByteArray& name) { return name == "#c" ? &input : nullptr; };
        f->NewManager();
        Open();
        QTest::keyClicks(view, "hello");
        QTest::keyClick(view, Qt::Key_Return);
        QTest::keyClicks(view, "/clear");
        QTest::keyClick(view, Qt::Key_Return);
        QCOMPARE(f->link.sent, QByteArrayList{"/msg #c hello"});
        QCOMPARE(input.History().Entries(), (QStringList{"/clear", "hello"}));
        f->link.registered = false;
        QTest::keyClicks(view, "later");
        QTest::keyClick(view, Qt::Key_Return);
        QCOMPARE(f->link.sent.size(), 1);
        QCOMPARE(f->link.console, QByteArrayList{"You Are not Connected and registered yet!"});
    }

    // A quick mark that arrives asks for a paint at once, and is drawn as a flag.
    void quickMarkIsDrawnAtOnce() {
        Place("bob", 2000, 1500);
        Open();
        view->ShowWorld(1, {2000, 1500});
        Paint(view);
        QTest::qWait(50); // nothing pending
        f->channel->HandleChannelEvent("a bob MARK: 2050 1520 gather here\r");
        QVERIFY(f->maps.calls.contains("overlay *c "));
        const QImage image = Paint(view);
        const QPoint foot = view->WorldToView(2050, 1520);
        QVERIFY(RedPixels(image, QRect(foot - QPoint(0, 16), QSize(12, 10))) > 10); // the pennant
    }

    // A map keeps its place, style, view, follow, captions and filter choices when it is closed
    // and opened again, and across a restart.
    void stateOutlivesTheWindow() {
        Place("bob", 2000, 1500);
        Open();
        window->resize(520, 330);
        view->ShowWorld(1.5, {2222, 1444});
        view->SetStyle(ClothMapStyle);
        view->captionStyle = 2;
        view->SetFollowing(false, "bob");
        window->FilterPane()->RestoreChoices({"+Players", "+Players/Baja", "-bob"});
        Paint(view);
        const QSize size = window->size();
        f->manager->CloseChannelMaps("#c");
        QVERIFY(!f->manager->FindWindow("*c"));

        for (const char* how : {"reopened", "restarted"}) {
            if (QByteArray(how) == "restarted")
                f->NewManager();
            Open();
            Paint(view);
            QCOMPARE(window->size(), size);
            QCOMPARE(view->style, int(ClothMapStyle));
            QCOMPARE(view->viewport.Scale(), 1.5);
            QCOMPARE(view->FollowedNick(), QByteArray("bob"));
            QCOMPARE(view->captionStyle, 2);
            QVERIFY(MapFilterTree::IsTicked(window->FilterPane()->ShardEntry("Baja")));
            QVERIFY(window->FilterPane()->Choices().contains("-bob"));
            view->StopFollowing();
            view->ShowWorld(1.5, {2222, 1444});
            view->SetFollowing(false, "bob");
            f->manager->CloseChannelMaps("#c");
        }
    }
};

QTEST_MAIN(TestMapNavigation)
#include "tst_mapnavigation.moc"
