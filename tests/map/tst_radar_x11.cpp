// The radar stays above a full-screen window that has the focus, on an Xvfb of its own with the
// openbox window manager.
#include "PrivateXServer.h"
#include "RadarFixture.h"
#include "map/RadarWindow.h"
#include <QApplication>
#include <QScreen>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtGui/qguiapplication_platform.h>
#include <QtTest>
// Xlib's macros after every Qt header.
#include <X11/Xatom.h>
#include <X11/Xlib.h>

namespace {
Display* XDisplay() {
    return qGuiApp->nativeInterface<QNativeInterface::QX11Application>()->display();
}

// The windows of a property that holds a list of them, such as the stacking order.
QList<quint64> WindowList(quint64 window, const char* property, Atom type) {
    Display* display = XDisplay();
    Atom actualType = 0;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    QList<quint64> list;
    if (XGetWindowProperty(display, Window(window), XInternAtom(display, property, False), 0, 4096, False,
                           type, &actualType, &format, &count, &after, &data) == Success &&
        data && format == 32) {
        const auto* items = reinterpret_cast<const unsigned long*>(data);
        for (unsigned long i = 0; i < count; ++i)
            list.append(items[i]);
    }
    if (data)
        XFree(data);
    return list;
}

// Where a window stands in the window manager's stacking order, bottom first; -1 when absent.
qsizetype StackIndex(QWidget* window) {
    Display* display = XDisplay();
    XSync(display, False);
    return WindowList(DefaultRootWindow(display), "_NET_CLIENT_LIST_STACKING", XA_WINDOW)
        .indexOf(quint64(window->winId()));
}

bool HasState(QWidget* window, const char* state) {
    return WindowList(window->winId(), "_NET_WM_STATE", XA_ATOM)
        .contains(XInternAtom(XDisplay(), state, False));
}

// Starts openbox and waits until it has finished starting up (it then runs its --startup
// command) and manages windows.
bool StartWindowManager(QProcess& openbox, const QString& readyFile) {
    openbox.start("openbox", {"--sm-disable", "--startup", "touch " + readyFile});
    if (!openbox.waitForStarted())
        return false;
    QDeadlineTimer deadline(20000);
    while (!QFile::exists(readyFile) && !deadline.hasExpired() && openbox.state() == QProcess::Running)
        QThread::msleep(50);
    return QFile::exists(readyFile);
}

QString skipReason;
} // namespace

class TestRadarX11 : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() {
        if (!skipReason.isEmpty())
            QSKIP(qPrintable(skipReason));
    }

    void staysAboveAFocusedFullScreenWindow_data() {
        QTest::addColumn<bool>("square");
        QTest::newRow("rectangular") << true;
        QTest::newRow("round") << false;
    }
    void staysAboveAFocusedFullScreenWindow() {
        QFETCH(bool, square);
        QWidget game;
        game.setWindowTitle("game");
        game.showFullScreen();
        QVERIFY(QTest::qWaitForWindowExposed(&game));
        QTRY_COMPARE(game.geometry(), game.screen()->geometry());

        RadarFixture f;
        f.settings.SquareRadar = square;
        f.gameWindow = game.winId();
        MapWindow* window = f.OpenWindow();
        QVERIFY(QTest::qWaitForWindowExposed(window));
        window->ToggleRadar();
        RadarWindow* radar = window->Radar();
        QVERIFY(QTest::qWaitForWindowExposed(radar));
        QTRY_VERIFY(HasState(radar, "_NET_WM_STATE_ABOVE"));

        // The player clicks into the game: it takes the focus and comes to the front.
        game.activateWindow();
        game.raise();
        QTRY_COMPARE(QApplication::activeWindow(), &game);
        QTRY_VERIFY(HasState(&game, "_NET_WM_STATE_FULLSCREEN"));
        // The window manager has made it the active window and restacked.
        QTRY_COMPARE(WindowList(DefaultRootWindow(XDisplay()), "_NET_ACTIVE_WINDOW", XA_WINDOW),
                     QList<quint64>{quint64(game.winId())});
        QTest::qWait(100);
        QVERIFY(StackIndex(&game) >= 0);
        QVERIFY2(StackIndex(radar) > StackIndex(&game), "the radar went below the full-screen window");
        QVERIFY(!window->isVisible());
    }
};

int main(int argc, char** argv) {
    QProcess xvfb, openbox;
    QTemporaryDir scratch;
    if (!StartPrivateXServer(xvfb)) {
        skipReason = "needs Xvfb";
    } else if (QStandardPaths::findExecutable("openbox").isEmpty()) {
        skipReason = "needs the openbox window manager (scripts/setup.sh installs it)";
    } else {
        if (!StartWindowManager(openbox, scratch.filePath("openbox-ready")))
            skipReason = "openbox did not start";
    }
    if (skipReason.isEmpty())
        qputenv("QT_QPA_PLATFORM", "xcb");
    else
        qputenv("QT_QPA_PLATFORM", "offscreen");
    int result = 0;
    {
        QApplication app(argc, argv);
        TestRadarX11 test;
        result = QTest::qExec(&test, argc, argv);
    }
    openbox.terminate();
    openbox.waitForFinished();
    xvfb.terminate();
    xvfb.waitForFinished();
    return result;
}
#include "tst_radar_x11.moc"
