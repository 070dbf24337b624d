// Time per position tick while attached to fakegame: the memory read, the title check, the fold
// and the report. Starts its own Xvfb when there is no display.
#include "GameTestDoubles.h"
#include "PrivateXServer.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <cstdio>

namespace {

constexpr int kTicks = 10000;

bool WaitForLine(QProcess& process, const QByteArray& prefix) {
    QDeadlineTimer deadline(5000);
    while (!deadline.hasExpired()) {
        while (process.canReadLine())
            if (process.readLine().startsWith(prefix))
                return true;
        process.waitForReadyRead(100);
    }
    return false;
}

// Ticks with the game at x, y; an x above 6140 never equals the folded position, so every
// tick also rewrites the game's title.
double MicrosecondsPerTick(QProcess& fakegame, PositionTimer& timer, int x, int y) {
    fakegame.write(QStringLiteral("move %1 %2 0\n").arg(x).arg(y).toLatin1());
    WaitForLine(fakegame, "moved");
    QElapsedTimer clock;
    clock.start();
    for (int i = 0; i < kTicks; ++i)
        timer.OnPositionTick();
    return clock.nsecsElapsed() / 1000.0 / kTicks;
}

// Returns the exit code; everything that talks to the display ends before the display does.
int RunTicks() {
    QProcess fakegame;
    fakegame.start(FAKEGAME_PATH, {});
    if (!WaitForLine(fakegame, "address ")) {
        std::fprintf(stderr, "bench_gametick: fakegame did not start\n");
        return 1;
    }
    std::unique_ptr<GameWindowSystem> system = CreateGameWindowSystem();
    RecordedLink recorded(*system);
    recorded.link.SetShardIndex(2);
    recorded.Ticks(1);
    if (!recorded.link.IsAttached()) {
        std::fprintf(stderr, "bench_gametick: could not attach to fakegame\n");
        return 1;
    }
    const double steady = MicrosecondsPerTick(fakegame, recorded.timer, 1400, 1700);
    const double moving = MicrosecondsPerTick(fakegame, recorded.timer, 7000, 1700);
    std::printf("gametick: %d ticks attached, steady position: %.1f us per tick\n", kTicks, steady);
    std::printf("gametick: %d ticks attached, title rewritten every tick: %.1f us per tick\n", kTicks,
                moving);
    fakegame.write("exit\n");
    fakegame.waitForFinished();
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QProcess xvfb;
    if (qEnvironmentVariableIsEmpty("DISPLAY") && !StartPrivateXServer(xvfb)) {
        std::fprintf(stderr, "bench_gametick: no DISPLAY and Xvfb could not be started\n");
        return 1;
    }
    const int result = RunTicks();
    if (xvfb.state() != QProcess::NotRunning) {
        xvfb.terminate();
        xvfb.waitForFinished();
    }
    return result;
}
