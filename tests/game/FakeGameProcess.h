#pragma once
#include <QDeadlineTimer>
#include <QProcess>

// fakegame as a child of the test (so even Yama's ptrace scope 1 allows reading its memory),
// with the lines of its event log.
struct FakeGameProcess {
    QProcess process;
    QList<QByteArray> log;

    ~FakeGameProcess() { Stop(); }

    // Starts the program (fakegame or a link to it) and waits for its address line.
    bool Start(const QString& program, const QStringList& arguments = {}) {
        log.clear();
        process.start(program, arguments);
        return process.waitForStarted() && WaitForLines("address ", 1).size() == 1;
    }
    void Stop() {
        process.kill();
        process.waitForFinished();
    }
    // Lines of the log that start with prefix, once there are at least count of them.
    QList<QByteArray> WaitForLines(const QByteArray& prefix, int count) {
        QList<QByteArray> found;
        QDeadlineTimer deadline(5000);
        while (true) {
            while (process.canReadLine())
                log << process.readLine().trimmed();
            found.clear();
            for (const QByteArray& line : log)
                if (line.startsWith(prefix))
                    found << line;
            if (found.size() >= count || deadline.hasExpired())
                return found;
            process.waitForReadyRead(100);
        }
    }
};
