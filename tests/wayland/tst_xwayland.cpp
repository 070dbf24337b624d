// Vantor on a Wayland desktop with Xwayland: a headless weston of the test's own. The program
// chooses Xwayland, its windows are X windows there, it attaches to the game on that display,
// and its radar asks to stay above.
#include "../game/FakeGameProcess.h"
#include "WaylandProgram.h"
#include "WestonSession.h"
#include "app/PlatformChoice.h"
#include "game/GameLink.h"
#include "map/RadarWindow.h"
#include <QApplication>
#include <QtGui/qguiapplication_platform.h>
#include <QtTest>
#include <csignal>
// Xlib's macros after every Qt header.
#include <X11/Xatom.h>
#include <X11/Xlib.h>

namespace {

WestonSession* desktop = nullptr;
QString skipReason;
PlatformReport platformReport;

Display* XDisplay() {
    return qGuiApp->nativeInterface<QNativeInterface::QX11Application>()->display();
}

// A property of a window that holds 32-bit items (atoms, windows, cardinals).
QList<quint64> Items(quint64 window, const char* property, Atom type) {
    Display* display = XDisplay();
    Atom actualType = 0;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    QList<quint64> items;
    if (XGetWindowProperty(display, Window(window), XInternAtom(display, property, False), 0, 1024, False,
                           type, &actualType, &format, &count, &after, &data) == Success &&
        data && format == 32) {
        const auto* values = reinterpret_cast<const unsigned long*>(data);
        for (unsigned long i = 0; i < count; ++i)
            items.append(values[i]);
    }
    if (data)
        XFree(data);
    return items;
}

// The X windows below root whose _NET_WM_PID names the process.
QList<quint64> WindowsOfProcess(quint64 root, qint64 processId) {
    QList<quint64> found;
    if (Items(root, "_NET_WM_PID", XA_CARDINAL) == QList<quint64>{quint64(processId)})
        found << root;
    Window rootReturn = 0, parent = 0;
    Window* children = nullptr;
    unsigned int count = 0;
    if (!XQueryTree(XDisplay(), Window(root), &rootReturn, &parent, &children, &count))
        return found;
    for (unsigned int i = 0; i < count; ++i)
        found << WindowsOfProcess(children[i], processId);
    if (children)
        XFree(children);
    return found;
}

// The program as the player starts it from the desktop's menu, with a profile of its own.
struct ProgramProcess {
    QTemporaryDir home;
    QProcess process;
    QByteArray errors;

    ~ProgramProcess() {
        process.kill();
        process.waitForFinished();
    }
    bool Start(QProcessEnvironment environment) {
        environment.insert("HOME", home.path());
        environment.insert("XDG_CONFIG_HOME", home.filePath("config"));
        environment.insert("XDG_DATA_HOME", home.filePath("data"));
        process.setProcessEnvironment(environment);
        ProfileStore(home.filePath("profile/Vantor.ini"))
            .WriteString("Misc", "VersionInUse", QString::fromLatin1(kProgramVersion));
        process.start(VANTOR_PATH, {"--profile", home.filePath("profile")});
        return process.waitForStarted();
    }
    // Waits until the program holds its profile, which it does once its application object runs.
    bool WaitUntilRunning() {
        return QTest::qWaitFor([this] { return QFile::exists(home.filePath("profile/.vantor.lock")); },
                               30000);
    }
    QByteArray Errors() {
        errors += process.readAllStandardError();
        return errors;
    }
    // Ends it as the desktop's log-out does; true when it ended cleanly.
    bool Stop() {
        process.terminate();
        return process.waitForFinished(15000) && process.exitStatus() == QProcess::NormalExit &&
               process.exitCode() == 0;
    }
};

} // namespace

class TestXwayland : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() {
        if (!skipReason.isEmpty())
            QSKIP(qPrintable(skipReason));
    }

    // The choice this test made before its application object, as the program's main does.
    void choosesXwayland() {
        QCOMPARE(QGuiApplication::platformName(), QString("xcb"));
        QCOMPARE(QByteArray(DisplayString(XDisplay())), desktop->xDisplay);
        QVERIFY2(platformReport.text.contains("runs through Xwayland"), qPrintable(platformReport.text));
        QVERIFY(!platformReport.withoutX);
    }

    void programWindowsAreXWindowsOnXwayland() {
        ProgramProcess program;
        QVERIFY(program.Start(desktop->Environment()));
        QVERIFY(program.WaitUntilRunning());
        QTRY_VERIFY_WITH_TIMEOUT(
            !WindowsOfProcess(DefaultRootWindow(XDisplay()), program.process.processId()).isEmpty(), 30000);
        QTRY_VERIFY_WITH_TIMEOUT(program.Errors().count("runs through Xwayland") == 1, 10000);
        QVERIFY2(program.Stop(), program.Errors().constData());
    }

    // Without an X display the program still starts, as a Wayland client, and says what is off.
    void programStartsWithoutXDisplay() {
        QProcessEnvironment environment = desktop->Environment();
        environment.remove("DISPLAY");
        ProgramProcess program;
        QVERIFY(program.Start(environment));
        QVERIFY(program.WaitUntilRunning());
        QTRY_VERIFY_WITH_TIMEOUT(program.Errors().contains(XwaylandNeeded().toLocal8Bit()), 10000);
        QVERIFY(program.Errors().contains("without an X display: Vantor runs as a Wayland client"));
        QTest::qWait(1000); // past its first ticks
        QCOMPARE(program.process.state(), QProcess::Running);
        QVERIFY2(program.Stop(), program.Errors().constData());
    }

    void attachesToTheGameAndKeepsTheRadarAbove() {
        FakeGameProcess game;
        QVERIFY(game.Start(FAKEGAME_PATH));
        game.process.write("move 1400 1700 5\n");
        QCOMPARE(game.WaitForLines("moved", 1).size(), 1);

        WaylandProgram program(platformReport);
        QVERIFY(program.ConsoleText().contains(platformReport.text));
        QVERIFY(program.app->Window()->attachAction->isEnabled());
        GameLink& link = program.app->Game();
        QTRY_VERIFY2_WITH_TIMEOUT(link.IsAttached(), qPrintable(program.ConsoleText()), 15000);
        QTRY_COMPARE_WITH_TIMEOUT(link.Position(), (WorldPosition{1400, 1700, 5}), 15000);
        link.TypeIntoGame("ab");
        QCOMPARE(game.WaitForLines("KeyPress", 4).size(), 4);

        // Weston's window manager keeps no window above another and replaces _NET_WM_STATE when it
        // maps a window; held while the radar is shown, it leaves what the radar asked for to read.
        kill(pid_t(desktop->weston.processId()), SIGSTOP);
        MapWindow* map = program.OpenRadar();
        const QList<quint64> asked =
            map && map->Radar() ? Items(map->Radar()->winId(), "_NET_WM_STATE", XA_ATOM) : QList<quint64>();
        kill(pid_t(desktop->weston.processId()), SIGCONT);
        QVERIFY(map && map->Radar());
        QVERIFY(asked.contains(XInternAtom(XDisplay(), "_NET_WM_STATE_ABOVE", False)));
        RadarWindow* radar = map->Radar();
        QVERIFY(QTest::qWaitForWindowExposed(radar));
        // Transient for the game's window: window managers stack it over the game even while the
        // game has the focus.
        QCOMPARE(Items(radar->winId(), "WM_TRANSIENT_FOR", XA_WINDOW), QList<quint64>{link.Window()});
    }
};

int main(int argc, char** argv) {
    WestonSession weston;
    desktop = &weston;
    return RunOnWeston<TestXwayland>(argc, argv, weston, true, skipReason, platformReport);
}
#include "tst_xwayland.moc"
