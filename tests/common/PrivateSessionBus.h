#pragma once
#include <QDBusConnection>
#include <QDeadlineTimer>
#include <QProcess>
#include <QStandardPaths>

// A session bus of the test's own, started with dbus-run-session and ended with the test.
struct PrivateSessionBus {
    QProcess session;
    QString address;
    QStringList names;

    bool Start() {
        if (QStandardPaths::findExecutable("dbus-run-session").isEmpty())
            return false;
        session.start("dbus-run-session", {"--", "sh", "-c", "echo \"$DBUS_SESSION_BUS_ADDRESS\"; exec cat"});
        QDeadlineTimer deadline(10000);
        while (!session.canReadLine() && !deadline.hasExpired() && session.state() != QProcess::NotRunning)
            session.waitForReadyRead(100);
        address = QString::fromUtf8(session.readLine().trimmed());
        return !address.isEmpty();
    }
    QDBusConnection Connect(const QString& name) {
        names.append(name);
        return QDBusConnection::connectToBus(address, name);
    }
    ~PrivateSessionBus() {
        for (const QString& name : std::as_const(names))
            QDBusConnection::disconnectFromBus(name);
        session.closeWriteChannel();
        if (!session.waitForFinished(5000))
            session.kill();
    }
};
