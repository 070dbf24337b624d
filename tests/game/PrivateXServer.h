#pragma once
#include <QDeadlineTimer>
#include <QProcess>

// An Xvfb of its own on a free display, made the DISPLAY of this process and its children, so
// that the game windows of tests running side by side can't be mistaken for one another.
// Returns false when no Xvfb could be started.
inline bool StartPrivateXServer(QProcess& xvfb) {
    xvfb.start("Xvfb", {"-displayfd", "1", "-screen", "0", "1024x768x24", "-nolisten", "tcp"});
    if (!xvfb.waitForStarted())
        return false;
    QDeadlineTimer deadline(10000);
    while (!xvfb.canReadLine() && !deadline.hasExpired() && xvfb.state() == QProcess::Running)
        xvfb.waitForReadyRead(100);
    const QByteArray number = xvfb.readLine().trimmed();
    if (number.isEmpty())
        return false;
    qputenv("DISPLAY", ":" + number);
    return true;
}

// A test's own X server for its whole run; the test is skipped where there is no Xvfb.
struct PrivateXServer {
    QProcess xvfb;
    bool Start() { return StartPrivateXServer(xvfb); }
    ~PrivateXServer() {
        xvfb.terminate();
        xvfb.waitForFinished();
    }
};
