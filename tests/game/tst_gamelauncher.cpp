#include "PrivateXServer.h"
#include "common/AppSettings.h"
#include "game/GameLink.h"
#include "net/ConnectionInfo.h"
#include "net/ConsoleSink.h"
#include "net/LineSender.h"
#include "platform/GameLauncher.h"
#include "platform/GameWindowSystem.h"
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>
#include <csignal>

namespace {

struct Recorder : ConsoleSink, LineSender, ConnectionInfo, MainTitleSink {
    QList<QByteArray> console;
    bool ConsoleMessage(const QByteArray& text, int) override {
        console << text;
        return true;
    }
    bool SendLine(const QByteArray&) override { return false; }
    bool IsConnected() const override { return false; }
    bool IsRegistered() const override { return false; }
    QByteArray ServerText() const override { return {}; }
    QByteArray CurrentNick() const override { return {}; }
    void SetMainWindowTitle(const QString&) override {}
};

} // namespace

// "Launch Game" starts the game as this program's child, and the game link attaches to it.
class TestGameLauncher : public QObject {
    Q_OBJECT
private:
    QProcess xvfb;

private slots:
    void initTestCase() {
        if (!StartPrivateXServer(xvfb))
            QSKIP("needs Xvfb");
    }

    void cleanupTestCase() {
        xvfb.terminate();
        xvfb.waitForFinished();
    }

    void launchedGameIsAttached() {
        GameLauncher launcher;
        QVERIFY(
            launcher.Launch(QStringLiteral("\"%1\" --title \"Ultima Online - Atlantic\"").arg(FAKEGAME_PATH))
                .isEmpty());
        QVERIFY(launcher.IsRunning());
        const qint64 pid = launcher.ProcessId();

        std::unique_ptr<GameWindowSystem> system = CreateGameWindowSystem();
        AppSettings settings;
        Recorder recorder;
        GameLink link(*system, settings, recorder, recorder, recorder, recorder);
        QTRY_VERIFY_WITH_TIMEOUT((link.ToggleGameAttach(), link.IsAttached()), 5000);
        const QByteArray attached = "Attached to UO: Process ID: " + QByteArray::number(pid, 16);
        QVERIFY(std::any_of(recorder.console.begin(), recorder.console.end(),
                            [&](const QByteArray& line) { return line.startsWith(attached); }));

        QSignalSpy finished(&launcher, &GameLauncher::Finished);
        ::kill(pid_t(pid), SIGTERM);
        QTRY_COMPARE_WITH_TIMEOUT(finished.size(), 1, 5000);
        QVERIFY(!launcher.IsRunning());
    }

    void commandErrors() {
        GameLauncher launcher;
        QCOMPARE(launcher.Launch("  "), QString("No command to start the game is set."));
        QVERIFY(launcher.Launch("/nonexistent/game.exe").contains("could not be started"));
        QVERIFY(!launcher.IsRunning());
    }

    void wineCandidates() {
        QTemporaryDir home;
        const QString client = home.filePath(
            ".wine/drive_c/Program Files (x86)/Electronic Arts/Ultima Online Classic/client.exe");
        QVERIFY(QDir().mkpath(QFileInfo(client).path()));
        QFile(client).open(QIODevice::WriteOnly);
        const QStringList found = GameLauncher::WineCandidates(home.path(), QString());
        QCOMPARE(found.size(), 1);
        // The command splits into the words that run the client in its prefix.
        QCOMPARE(QProcess::splitCommand(found.first()),
                 (QStringList{"env", "WINEPREFIX=" + home.filePath(".wine"), "wine", client}));
    }
};

QTEST_GUILESS_MAIN(TestGameLauncher)
#include "tst_gamelauncher.moc"
