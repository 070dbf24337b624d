#include "app/SingleInstance.h"
#include <QProcess>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

// One Vantor per profile, with real processes of the program where it matters.
class TestSingleInstance : public QObject {
    Q_OBJECT
private:
    QTemporaryDir profile;

    // Starts the program on the test's profile and waits until it holds the profile's lock.
    bool StartHolder(QProcess& program) {
        program.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        program.start(VANTOR_PATH, {"--profile", profile.path()});
        if (!program.waitForStarted())
            return false;
        QDeadlineTimer deadline(15000);
        while (!QFile::exists(profile.filePath(".vantor.lock")) && !deadline.hasExpired())
            QTest::qWait(50);
        QTest::qWait(300); // the lock is taken just before the socket listens
        return QFile::exists(profile.filePath(".vantor.lock"));
    }

private slots:
    void init() { QVERIFY(profile.isValid()); }

    void secondObjectHandsOverToFirst() {
        SingleInstance first(profile.path());
        QCOMPARE(first.Claim(), SingleInstance::Outcome::First);
        QSignalSpy raised(&first, &SingleInstance::RaiseRequested);
        SingleInstance second(profile.path());
        QCOMPARE(second.Claim(), SingleInstance::Outcome::HandedOver);
        QTRY_COMPARE(raised.size(), 1);
    }

    void secondProgramHandsOverAndExits() {
        QProcess holder;
        QVERIFY(StartHolder(holder));
        QProcess second;
        second.start(VANTOR_PATH, {"--profile", profile.path()});
        QVERIFY(second.waitForFinished(15000));
        QCOMPARE(second.exitCode(), 0);
        QCOMPARE(holder.state(), QProcess::Running);
        holder.kill();
        holder.waitForFinished();
    }

    // The desktop's log-out sends SIGTERM: the program ends as by its Exit command, giving
    // back its lock and writing its settings.
    void terminateEndsCleanly() {
        QProcess holder;
        QVERIFY(StartHolder(holder));
        holder.terminate();
        QVERIFY(holder.waitForFinished(15000));
        QCOMPARE(holder.exitStatus(), QProcess::NormalExit);
        QVERIFY(!QFile::exists(profile.filePath(".vantor.lock")));
        QVERIFY(QFile::exists(profile.filePath("Vantor.ini")));
    }

    void lockOfDeadProcessIsTakenOver() {
        QProcess holder;
        QVERIFY(StartHolder(holder));
        holder.kill(); // SIGKILL: the lock file and the socket stay behind
        holder.waitForFinished();
        QVERIFY(QFile::exists(profile.filePath(".vantor.lock")));
        SingleInstance next(profile.path());
        QCOMPARE(next.Claim(), SingleInstance::Outcome::First);
        QSignalSpy raised(&next, &SingleInstance::RaiseRequested);
        SingleInstance another(profile.path());
        QCOMPARE(another.Claim(), SingleInstance::Outcome::HandedOver);
        QTRY_COMPARE(raised.size(), 1);
    }
};

QTEST_GUILESS_MAIN(TestSingleInstance)
#include "tst_singleinstance.moc"
