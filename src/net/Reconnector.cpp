/*
 * Decides when to retry a lost connection. Schedule sets a due time from the pause for the
 * attempts made so far and starts a 250 ms ticker. Tick then emits Countdown whenever the whole
 * seconds left change, and Attempt once the clock reaches the due time. Stop resets the attempt
 * count.
 */
#include "net/Reconnector.h"
#include "common/Clock.h"
#include <QRandomGenerator>
#include <algorithm>

Reconnector::Reconnector(const Clock& clock, std::function<double()> random, QObject* parent)
    : QObject(parent), clock(clock), random(std::move(random)) {
    if (!this->random)
        this->random = [] { return QRandomGenerator::global()->generateDouble(); };
    ticker.setInterval(kTickMs);
    connect(&ticker, &QTimer::timeout, this, &Reconnector::Tick);
}

int64_t Reconnector::BasePauseMs(int attempt) {
    // Past five doublings the pause has reached its longest.
    return attempt >= 5 ? kLongestPauseMs : std::min(kLongestPauseMs, kFirstPauseMs << attempt);
}

int64_t Reconnector::PauseMs(int attempt, double random) {
    const int64_t base = BasePauseMs(attempt);
    // Example: attempt 1, random 0.5 gives base 4000, minus 4000 / 5 × 0.5 = 400, so 3600 ms.
    return base - int64_t(double(base) / 5 * std::clamp(random, 0.0, 1.0));
}

void Reconnector::Schedule() {
    active = true;
    dueMs = clock.Milliseconds() + PauseMs(attempts, random());
    attempts = std::min(attempts + 1, 1000);
    ticker.start();
    // Ticks at once so the first Countdown appears without waiting a full interval.
    Tick();
}

void Reconnector::Stop() {
    const bool waiting = dueMs >= 0;
    active = false;
    attempts = 0;
    dueMs = -1;
    ticker.stop();
    shownSeconds = -1;
    if (waiting)
        emit Countdown(-1);
}

int Reconnector::SecondsLeft() const {
    if (dueMs < 0)
        return -1;
    const int64_t left = std::max<int64_t>(0, dueMs - clock.Milliseconds());
    return int((left + 999) / 1000);
}

void Reconnector::Tick() {
    if (dueMs < 0)
        return;
    if (clock.Milliseconds() >= dueMs) {
        // Cleared before the signals, so a Schedule called from an Attempt handler keeps its new
        // due time.
        dueMs = -1;
        ticker.stop();
        shownSeconds = -1;
        emit Countdown(-1);
        emit Attempt();
        return;
    }
    const int seconds = SecondsLeft();
    if (seconds != shownSeconds) {
        shownSeconds = seconds;
        emit Countdown(seconds);
    }
}
