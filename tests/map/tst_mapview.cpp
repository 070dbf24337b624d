// The map view drawn into images offscreen: labels, trails, vectors, members that left, the map
// pack's background; typed text, the context menu and its commands.
#include "../common/NullWindowHost.h"
#include "ChatFakes.h"
#include "MapPackFiles.h"
#include "chat/ChannelState.h"
#include "common/AppSettings.h"
#include "common/ChildWindowHost.h"
#include "common/ProfileStore.h"
#include "common/Prompts.h"
#include "map/MapCommands.h"
#include "map/MapPack.h"
#include "map/MapServices.h"
#include "map/MapView.h"
#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QTemporaryDir>
#include <QtTest>

namespace {
// Keeps only the latest status text, which statusTextUnderTheMouse reads after a mouse move.
struct FakeHost : NullWindowHost {
    QString status;
    void SetStatusText(const QString& text) override { status = text; }
};

// Collects the text of each message box; every yes/no question is answered no.
struct RecordingPrompts : Prompts {
    QStringList boxes;
    void MessageBox(const QString& text, const QString&) override { boxes.append(text); }
    bool AskYesNo(const QString&, const QString&) override { return false; }
};

// The red a painted label or line should show; Join stores kWireRed in the record, so each member
// drawn in these tests comes out in this colour.
constexpr QRgb kRed = qRgb(255, 0, 0);
constexpr uint32_t kWireRed = 0x0000ff; // red in the lowest byte

// Pixels of `colour` inside `area`; for red also the darker reds of antialiased text over black.
int CountColour(const QImage& image, const QRect& area, QRgb colour) {
    int count = 0;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x) {
            const QRgb p = image.pixel(x, y);
            // For red, a pixel counts when its red is above 90 and green and blue are each under
            // half of it, so (200, 60, 40) counts and (200, 120, 0) does not; any other colour
            // must match exactly.
            if (colour == kRed ? qRed(p) > 90 && qGreen(p) < qRed(p) / 2 && qBlue(p) < qRed(p) / 2
                               : p == colour)
                ++count;
        }
    return count;
}
} // namespace

// init rebuilds everything before each test: settings with the chat overlay off, a new profile
// file, the channel "#c", the pack, services with recording callbacks and a 400 by 300 view.
class TestMapView : public QObject {
    Q_OBJECT
    QTemporaryDir dir;
    FakeLink link;
    FakeMaps maps;
    AppSettings settings;
    FakeHost host;
    RecordingPrompts prompts;
    std::unique_ptr<ProfileStore> profile;
    std::unique_ptr<ChannelState> channel;
    std::unique_ptr<MapPack> pack;
    MapWindowShared shared;
    std::unique_ptr<MapServices> services;
    std::unique_ptr<MapView> view;
    MapCommands* commands = nullptr; // the view's, installed on the view
    // Answers handed out in order by the folder callback; once the list is empty it returns an
    // empty string.
    QStringList folderAnswers;
    std::function<void()> whileAsking; // runs while the folder dialog is "open"
    // Each point passed to the goto callback, in order.
    QList<QPoint> gotos;

    // Magenta first, so any pixel the view leaves unpainted stands out; the whole view rectangle
    // is painted into an RGB32 image of the view's size.
    QImage Paint() {
        QImage image(view->size(), QImage::Format_RGB32);
        image.fill(Qt::magenta);
        QPainter painter(&image);
        view->PaintMap(painter, image.rect());
        return image;
    }
    ChannelMember* Join(const QByteArray& nick) {
        channel->HandleChannelEvent("joini " + nick + " desc \r");
        ChannelMember* member = channel->FindMember(nick);
        // Set after the join so the member's label and lines paint in kRed.
        member->foreground = kWireRed;
        return member;
    }
    // Moves a member so that it stands at a view point of the current zoom.
    void MoveTo(const QByteArray& nick, QPoint viewPoint) {
        // ViewToWorld uses the current zoom and position, so the same view point maps to another
        // world point after a resize or zoom; the channel must accept the move.
        const QPoint world = view->ViewToWorld(viewPoint);
        QVERIFY(channel->OnMemberPosition(nick, world.x(), world.y(), 0, 0));
    }

private slots:
    void init() {
        link = FakeLink();
        maps = FakeMaps();
        settings = AppSettings();
        settings.OverlayChat = false;
        prompts.boxes.clear();
        // Deleting the file first keeps values written by an earlier test, such as MapStyle or
        // AutoCenter, out of this one.
        QFile::remove(dir.filePath("Vantor.ini"));
        profile = std::make_unique<ProfileStore>(dir.filePath("Vantor.ini"));
        // The relative style paints a black background, which labelInTheMembersColourAtItsPlace
        // checks.
        profile->WriteInt("Maps", "MapStyle", RelativeStyle);
        channel = std::make_unique<ChannelState>(
            "#c", ChannelServices{&link, &maps, &maps, &link, &maps, &settings, profile.get()});
        pack = std::make_unique<MapPack>(*profile);
        folderAnswers.clear();
        whileAsking = nullptr;
        gotos.clear();
        shared = MapWindowShared();
        services = std::make_unique<MapServices>(
            MapServices{&settings, profile.get(), &prompts, &host, [] { return 0; }, [](int) {},
                        [this](int x, int y) {
                            gotos.append({x, y});
                        },
                        [this](QWidget*) {
                            // Runs the test's hook first, as if during the dialog, then answers
                            // with the next folder or an empty string.
                            if (whileAsking)
                                whileAsking();
                            return folderAnswers.isEmpty() ? QString() : folderAnswers.takeFirst();
                        },
                        [](QWidget*, QString& text) {
                            // The text prompt always fills in this text and reports OK; it becomes
                            // the body of the /bugreport line.
                            text = "hole in the wall";
                            return true;
                        }});
        view = std::make_unique<MapView>(*channel, *pack, *services, shared);
        commands = new MapCommands(*view, *view);
        view->resize(400, 300);
        // Shows world (3000, 2000), the point memberAtZeroIsNotDrawnNorItsMark treats as the
        // middle of the view.
        view->ShowWorld(1, {3000, 2000});
        view->RequestRedraw();
        Paint(); // settles the client size and the centre
    }
    // Only the view is dropped here; the rest is rebuilt by the next init.
    void cleanup() { view.reset(); }

    // bob stands at (100, 150) of the view, so his label lies in the left half and the right half
    // stays free of red.
    void labelInTheMembersColourAtItsPlace() {
        Join("bob");
        MoveTo("bob", {100, 150});
        const QImage image = Paint();
        // The text starts 5 right of and 3 above the point.
        QVERIFY(CountColour(image, QRect(105, 147, 40, 16), kRed) > 10);
        QCOMPARE(CountColour(image, QRect(200, 0, 200, 300), kRed), 0);
        QCOMPARE(image.pixel(300, 250), qRgb(0, 0, 0)); // relative style: black
    }

    // A member who joined but never moved is at 0, 0 and is not drawn, nor is his marker even at
    // the view's middle; the frame equals the one painted before he joined.
    void memberAtZeroIsNotDrawnNorItsMark() {
        const QImage empty = Paint();
        ChannelMember* bob = Join("bob");
        bob->markerX = 3000; // in the middle of the view
        bob->markerY = 2000;
        bob->markerText = "here";
        QCOMPARE(Paint(), empty);
    }

    // Trail length N gives N - 1 drawn segments: 1 gives none, 5 gives 4.
    void trailSegments_data() {
        QTest::addColumn<int>("length");
        QTest::addColumn<int>("segments");
        QTest::newRow("1") << 1 << 0;
        QTest::newRow("2") << 2 << 1;
        QTest::newRow("5") << 5 << 4;
    }
    // bob steps 40 pixels at a time from x = 40 to 240 on row 200; the probes sit at the midpoints
    // 180, 140, 100 and 60, going back from the newest steps, and each counts once if any red is
    // in its 7 by 3 box.
    void trailSegments() {
        QFETCH(int, length);
        settings.LengthofTrails = length;
        view->showDot = false;
        view->captionStyle = 4;
        Join("bob");
        for (int x = 40; x <= 240; x += 40)
            MoveTo("bob", {x, 200});
        const QImage image = Paint();
        int segments = 0;
        for (int middle = 180; middle >= 60; middle -= 40)
            segments += CountColour(image, QRect(middle - 3, 199, 7, 3), kRed) > 0;
        QTEST(segments, "segments");
    }

    void vectorSolidUpTo75Pixels_data() {
        QTest::addColumn<int>("length");
        QTest::addColumn<bool>("solid");
        QTest::newRow("75") << 75 << true;
        QTest::newRow("76") << 76 << false;
    }
    // With one-point trails, bob moves by length pixels along row 150. The shaft from x = 102 runs
    // length - 12 pixels, short of the arrowhead: at 75 every pixel is exact red, at 76 some are
    // not, yet more than half still count as red.
    void vectorSolidUpTo75Pixels() {
        QFETCH(int, length);
        settings.LengthofTrails = 1;
        view->showDot = false;
        view->captionStyle = 4;
        Join("bob");
        MoveTo("bob", {100, 150});
        MoveTo("bob", {100 + length, 150});
        const QImage image = Paint();
        const QRect shaft(102, 150, length - 12, 1); // short of the arrowhead
        int exact = 0;
        for (int x = shaft.left(); x <= shaft.right(); ++x)
            exact += image.pixel(x, shaft.top()) == kRed;
        QTEST(exact == shaft.width(), "solid");
        QVERIFY(CountColour(image, shaft, kRed) > shaft.width() / 2);
    }

    // ann leaves after both were placed; the next paint drops her record, draws bob at (100, 200),
    // leaves her place empty and ends with bob's mapState at 0.
    void memberThatLeftGoesAndTheRestAreDrawn() {
        Join("ann");
        Join("bob");
        MoveTo("ann", {100, 100});
        MoveTo("bob", {100, 200});
        QVERIFY(channel->OnMemberLeft("ann"));
        const QImage image = Paint();
        QCOMPARE(channel->Members().size(), size_t(1));
        QCOMPARE(channel->Members().front()->nick, QByteArray("bob"));
        QVERIFY(CountColour(image, QRect(105, 197, 40, 16), kRed) > 10);
        QCOMPARE(CountColour(image, QRect(90, 90, 60, 30), kRed), 0);
        QCOMPARE(channel->Members().front()->mapState, 0);
    }

    // A tracked member at x = 1000, past the 400-pixel width, gets an arrow in the last 15 columns
    // with his label moved left of it; untracked, nothing red is left in the right 100 columns.
    void trackedMemberPinnedAtTheEdge() {
        ChannelMember* bob = Join("bob");
        bob->tracked = true;
        MoveTo("bob", {1000, 150});
        const QImage image = Paint();
        // The arrow at the right edge, the label moved in front of it.
        QVERIFY(CountColour(image, QRect(385, 140, 15, 20), kRed) > 5);
        QVERIFY(CountColour(image, QRect(300, 130, 90, 20), kRed) > 10);
        bob->tracked = false;
        QCOMPARE(CountColour(Paint(), QRect(300, 0, 100, 300), kRed), 0);
    }

    // + doubles the scale and - halves it; letters collect in shared.typedText, backspace drops
    // the last one, and Enter sends the text to the channel as /msg and clears it.
    void typedText_data() {
        QTest::addColumn<QString>("keys");
        QTest::addColumn<double>("scale");
        QTest::addColumn<QByteArray>("typed");
        QTest::addColumn<QByteArrayList>("sent");
        QTest::newRow("+ zooms in") << "+" << 2.0 << QByteArray() << QByteArrayList();
        QTest::newRow("- zooms out") << "-" << 0.5 << QByteArray() << QByteArrayList();
        QTest::newRow("letters") << "hi there" << 1.0 << QByteArray("hi there") << QByteArrayList();
        QTest::newRow("backspace") << "ab\b" << 1.0 << QByteArray("a") << QByteArrayList();
        QTest::newRow("enter sends") << "hi\r" << 1.0 << QByteArray() << QByteArrayList{"/msg #c hi"};
    }
    void typedText() {
        QFETCH(QString, keys);
        view->show();
        view->activateWindow();
        // The key clicks reach the view only once its window is active.
        QVERIFY(QTest::qWaitForWindowActive(view.get()));
        for (const QChar key : keys) {
            if (key == '\b')
                QTest::keyClick(view.get(), Qt::Key_Backspace);
            else if (key == '\r')
                QTest::keyClick(view.get(), Qt::Key_Return);
            else
                QTest::keyClick(view.get(), key.toLatin1());
        }
        Paint();
        QTEST(view->viewport.Scale(), "scale");
        QTEST(shared.typedText, "typed");
        QTEST(link.sent, "sent");
    }

    // SetStyle stores the cloth style in the profile, but choosing the relative style leaves the
    // stored value as it was.
    void styleIsRememberedButNotTheRelativeOne() {
        view->SetStyle(ClothMapStyle);
        QCOMPARE(profile->GetInt("Maps", "MapStyle", -1), int(ClothMapStyle));
        view->SetStyle(RelativeStyle); // for this view only
        QCOMPARE(profile->GetInt("Maps", "MapStyle", -1), int(ClothMapStyle));
    }

    // Walks the menu as a user sees it: hidden actions skipped, separators as "-", disabled ones
    // marked " (off)", each submenu level indented two spaces. With ShowBugList on, Report Bug At
    // shows; turned off, the next menu hides it.
    void contextMenuInOrder() {
        settings.ShowBugList = true;
        std::unique_ptr<QMenu> menu(commands->CreateContextMenu());
        QStringList items;
        std::function<void(QMenu*, const QString&)> walk = [&](QMenu* m, const QString& indent) {
            for (QAction* action : m->actions()) {
                if (!action->isVisible())
                    continue;
                QString text = action->isSeparator() ? "-" : indent + action->text();
                if (!action->isEnabled())
                    text += " (off)";
                items.append(text);
                if (action->menu())
                    walk(action->menu(), indent + "  ");
            }
        };
        walk(menu.get(), {});
        const QStringList expected{"Zoom &In\t+",
                                   "Zoom &Out\t-",
                                   "Auto &Center\tCtrl-A",
                                   "&Radar Mode\tCtrl-R (off)",
                                   "-",
                                   "&Quick Mark\tCtrl-M",
                                   "&War Mode",
                                   "  &Join War (off)",
                                   "  R&equests",
                                   "    &Pickup Needed (off)",
                                   "    &Reinforcements (off)",
                                   "    &Spy Report (off)",
                                   "    S&tatus Report (off)",
                                   "  &Issue Orders",
                                   "    &Move Here... (off)",
                                   "    &Attack at... (off)",
                                   "    &Retreat to... (off)",
                                   "    &Investigate... (off)",
                                   "&Misc",
                                   "  &Landmark (off)",
                                   "  General &Note (off)",
                                   "  &Remove Quick Mark",
                                   "  &Always Track Everyone",
                                   "&Goto\tCtrl-G",
                                   "Report Bug &At..",
                                   "Auto&Navigate",
                                   "  By S&hip to...\tCtrl-N (off)",
                                   "  By Land to...\tShift+Ctrl N (off)",
                                   "-",
                                   "New &Map...",
                                   "Map T&ype",
                                   "  &Clothmap\tCtrl-Y",
                                   "  O&verview\tCtrl-U",
                                   "  Relativ&e\tCtrl-I",
                                   "Map To&olbars",
                                   "  Map &Tools",
                                   "  Map &Filter",
                                   "  Map Control &Bar",
                                   "Map &Properties"};
        QCOMPARE(items, expected);
        settings.ShowBugList = false;
        std::unique_ptr<QMenu> without(commands->CreateContextMenu());
        QVERIFY(!commands->reportBugAction->isVisible());
    }

    // Each command acts at the world point under menuPoint: goto hands it to the callback, report
    // bug sends nothing until UsingUOT2A is on and then sends the prompt's text, quick mark
    // announces the point and removing it announces 0 0; track-everyone and auto-centre are also
    // stored in the profile.
    void menuCommandsAtTheMenuPoint() {
        view->menuPoint = {40, 30};
        const QPoint world = view->ViewToWorld(view->menuPoint);
        commands->gotoAction->trigger();
        QCOMPARE(gotos, QList<QPoint>{world});
        commands->reportBugAction->trigger(); // both settings off: nothing
        settings.UsingUOT2A = true;
        commands->reportBugAction->trigger();
        commands->quickMarkAction->trigger();
        commands->removeQuickMarkAction->trigger();
        const QByteArray at = QByteArray::number(world.x()) + ' ' + QByteArray::number(world.y());
        QCOMPARE(link.sent, QByteArrayList({"/bugreport " + at + " hole in the wall",
                                            "/actmsg #c MARK: " + at + " me's Marker",
                                            "/actmsg #c MARK: 0 0 me's Marker"}));
        commands->trackEveryoneAction->trigger();
        QVERIFY(shared.alwaysTrackEveryone);
        QCOMPARE(profile->GetInt("Filters", "AlwaysTrackEveryone", -1), 1);
        commands->autoCentreAction->trigger();
        QCOMPARE(profile->GetInt("Maps", "AutoCenter", -1), 1);
    }

    // A move over bob at (100, 100) fills the status line with the position and lists bob among
    // those nearby.
    void statusTextUnderTheMouse() {
        Join("bob");
        MoveTo("bob", {100, 100});
        QMouseEvent move(QEvent::MouseMove, QPointF(100, 100), QPointF(100, 100), Qt::NoButton, Qt::NoButton,
                         Qt::NoModifier);
        QApplication::sendEvent(view.get(), &move);
        QVERIFY2(host.status.startsWith(".where: "), qPrintable(host.status));
        QVERIFY2(host.status.contains(" Nearby: bob("), qPrintable(host.status));
    }

    // The pack is one 768 by 512 file, and the folder chosen after the first paint is stored as
    // Map8to1. In the 1000-wide view the map starts at (1000 - 768) / 2 = 116: view x 300 shows
    // pack column 184, x 883 the last column 767, and x 100 and 900 are black.
    void overviewFromTheMapPack() {
        QTemporaryDir packDir;
        QVERIFY(WritePackFile(packDir.filePath("vellum8.bmp"), 768, 512));
        folderAnswers = {packDir.path()};
        view->SetStyle(OverviewStyle);
        // The pack is missing: the cloth map until the folder is chosen after the paint.
        Paint();
        QCOMPARE(view->style, int(ClothMapStyle));
        // The folder question runs after the paint returns, so the style switches over only once
        // events are processed.
        QTRY_COMPARE(view->style, int(OverviewStyle));
        QCOMPARE(profile->GetString("Maps", "Map8to1"), packDir.filePath("vellum8.bmp"));
        // A view wider than the whole map at the 8:1 step's own scale: the map in the middle,
        // black beside it.
        view->resize(1000, 512);
        view->ShowWorld(0, {0, 0});
        const QImage image = Paint();
        QCOMPARE(image.pixel(100, 300), qRgb(0, 0, 0));
        QCOMPARE(image.pixel(900, 300), qRgb(0, 0, 0));
        QCOMPARE(image.pixel(300, 300), PackColour(300 - 116, 300));
        QCOMPARE(image.pixel(883, 511), PackColour(767, 511));
    }

    // The view is destroyed from inside the folder callback; the test checks that the question
    // came and that the view is gone afterwards.
    void windowClosedWhileAskingForTheMapPack() {
        folderAnswers = {dir.path()};
        bool asked = false;
        whileAsking = [&] {
            asked = true;
            view.reset();
        };
        view->SetStyle(OverviewStyle);
        Paint();
        QTRY_VERIFY(asked);
        QVERIFY(!view);
    }

    // A damaged pack is refused with what is wrong, and another folder is offered at once.
    void invalidMapPackFallsBackToTheClothMap() {
        QTemporaryDir packDir;
        QVERIFY(WritePackFile(packDir.filePath("vellum8.bmp"), 768, 512, 4000));
        pack->SetFolder(packDir.path());
        bool asked = false;
        whileAsking = [&] { asked = true; };
        view->SetStyle(OverviewStyle);
        Paint();
        // The refused pack falls back to the cloth style at once; one message box names
        // vellum8.bmp, the folder question follows, and a later paint shows the cloth map, not
        // black, without a second box.
        QCOMPARE(view->style, int(ClothMapStyle));
        QTRY_COMPARE(prompts.boxes.size(), 1);
        QVERIFY(prompts.boxes[0].contains("vellum8.bmp"));
        QTRY_VERIFY(asked);           // another folder, or making a pack, is offered at once
        const QImage image = Paint(); // the cloth map, no dialog again
        QVERIFY(image.pixel(200, 150) != qRgb(0, 0, 0));
        QCOMPARE(prompts.boxes.size(), 1);
    }
};

QTEST_MAIN(TestMapView)
#include "tst_mapview.moc"
