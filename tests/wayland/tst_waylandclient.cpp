// Vantor on a Wayland desktop without an X display: a headless weston of the test's own without
// Xwayland. The program runs as a Wayland client, says what is off and why, and turns off
// exactly the commands that need an X display; the rest, the radar included, works.
#include "WaylandProgram.h"
#include "WestonSession.h"
#include "app/PlatformChoice.h"
#include "game/GameLink.h"
#include "map/RadarWindow.h"
#include <QApplication>
#include <QtTest>

namespace {
QString skipReason;
PlatformReport platformReport;
} // namespace

class TestWaylandClient : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() {
        if (!skipReason.isEmpty())
            QSKIP(qPrintable(skipReason));
    }

    void runsAsWaylandClientWithoutTheGameCommands() {
        QCOMPARE(QGuiApplication::platformName(), QString("wayland"));
        QVERIFY(platformReport.withoutX);

        WaylandProgram program(platformReport);
        MainWindow* window = program.app->Window();
        QVERIFY(QTest::qWaitForWindowExposed(window));
        QVERIFY(program.ConsoleText().contains(platformReport.text));
        for (QAction* action : {window->attachAction, window->useMacrosAction}) {
            QVERIFY(!action->isEnabled());
            QCOMPARE(action->toolTip(), XwaylandNeeded());
        }
        QVERIFY(window->connectAction->isEnabled());
        QVERIFY(window->preferencesAction->isEnabled());
        QTest::qWait(1200); // past the first ticks of the game link
        QVERIFY(!program.app->Game().IsAttached());

        MapWindow* map = program.OpenRadar();
        QVERIFY(map && map->Radar());
        QVERIFY(QTest::qWaitForWindowExposed(map->Radar()));
    }
};

int main(int argc, char** argv) {
    WestonSession weston;
    return RunOnWeston<TestWaylandClient>(argc, argv, weston, false, skipReason, platformReport);
}
#include "tst_waylandclient.moc"
