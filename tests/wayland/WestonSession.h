#pragma once
#include "app/PlatformChoice.h"
#include <QApplication>
#include <QDeadlineTimer>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <sys/stat.h>

// A headless weston of the test's own, as a Wayland desktop, optionally with Xwayland: its
// Wayland socket lives in a runtime folder of its own, and Xwayland's X display is read from
// weston's log ("xserver listening on display :N"; weston starts Xwayland itself on the first X
// client). Stopped when it goes out of scope.
struct WestonSession {
    QTemporaryDir runtime;
    QProcess weston;
    QByteArray waylandDisplay = "wayland-vantor-test";
    QByteArray xDisplay;
    QByteArray log;

    ~WestonSession() {
        if (weston.state() == QProcess::NotRunning)
            return;
        weston.terminate();
        if (!weston.waitForFinished(10000)) {
            weston.kill();
            weston.waitForFinished();
        }
    }

    // Empty when weston runs; otherwise why the test is skipped.
    QString Start(bool xwayland) {
        if (QStandardPaths::findExecutable("weston").isEmpty())
            return "needs weston (scripts/setup.sh installs it)";
        if (xwayland && QStandardPaths::findExecutable("Xwayland").isEmpty())
            return "needs Xwayland (scripts/setup.sh installs it)";
        // Weston binds Xwayland's socket there but does not make the folder.
        if (xwayland && !QFileInfo::exists("/tmp/.X11-unix") &&
            (mkdir("/tmp/.X11-unix", 01777) != 0 || chmod("/tmp/.X11-unix", 01777) != 0))
            return "cannot make /tmp/.X11-unix for Xwayland";
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert("XDG_RUNTIME_DIR", runtime.path());
        environment.remove("DISPLAY");
        environment.remove("WAYLAND_DISPLAY");
        weston.setProcessEnvironment(environment);
        weston.setProcessChannelMode(QProcess::MergedChannels);
        QStringList arguments{"--backend=headless-backend.so", "--no-config", "--idle-time=0",
                              "--socket=" + QString::fromLatin1(waylandDisplay)};
        if (xwayland)
            arguments << "--xwayland";
        weston.start("weston", arguments);
        if (!weston.waitForStarted())
            return "weston did not start";
        const QString socket = runtime.filePath(QString::fromLatin1(waylandDisplay));
        static const QRegularExpression listening("xserver listening on display (:\\d+)");
        QDeadlineTimer deadline(30000);
        while (!deadline.hasExpired() && weston.state() == QProcess::Running) {
            weston.waitForReadyRead(100);
            log += weston.readAll();
            if (xwayland)
                xDisplay = listening.match(QString::fromLocal8Bit(log)).captured(1).toLatin1();
            if (QFileInfo::exists(socket) && (!xwayland || !xDisplay.isEmpty()))
                return {};
        }
        return "weston did not start its desktop: " + QString::fromLocal8Bit(log.right(2000));
    }

    // The environment of a program on this desktop, as a Wayland session sets it; without
    // Xwayland there is no DISPLAY.
    QProcessEnvironment Environment() const {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert("XDG_RUNTIME_DIR", runtime.path());
        environment.insert("XDG_SESSION_TYPE", "wayland");
        environment.insert("WAYLAND_DISPLAY", QString::fromLatin1(waylandDisplay));
        environment.remove("QT_QPA_PLATFORM");
        if (xDisplay.isEmpty())
            environment.remove("DISPLAY");
        else
            environment.insert("DISPLAY", QString::fromLatin1(xDisplay));
        return environment;
    }
    // Makes that environment this process's own, before its application object exists.
    void Enter() const {
        const QProcessEnvironment environment = Environment();
        for (const char* name : {"XDG_RUNTIME_DIR", "XDG_SESSION_TYPE", "WAYLAND_DISPLAY", "DISPLAY"}) {
            if (environment.contains(name))
                qputenv(name, environment.value(name).toLocal8Bit());
            else
                qunsetenv(name);
        }
        qunsetenv("QT_QPA_PLATFORM");
    }
};

// Starts weston, chooses the Qt platform on it as the program's main does, and runs the test
// object there; where weston cannot start, skipReason says why and the test runs offscreen.
template <typename Test>
int RunOnWeston(int argc, char** argv, WestonSession& weston, bool xwayland, QString& skipReason,
                PlatformReport& report) {
    skipReason = weston.Start(xwayland);
    DisplayEnvironment environment;
    if (skipReason.isEmpty()) {
        weston.Enter();
        environment = DisplayEnvironment::FromProcess();
        qputenv("QT_QPA_PLATFORM", ChoosePlatform(environment, {}));
    } else {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    QApplication app(argc, argv);
    if (skipReason.isEmpty())
        report = ReportPlatform(environment, {}, QGuiApplication::platformName());
    Test test;
    return QTest::qExec(&test, argc, argv);
}
