#pragma once
#include <QObject>
#include <QTimer>
#include <cstdint>
#include <functional>

class Clock;

// When to try a lost connection again: after 2 s, then twice as long each time up to 60 s,
// each pause shortened by up to a fifth at random so that the players of one server do not
// all come back in the same second. Time is read from the clock on each tick of a short
// timer, so a stand-in clock and Tick() drive it in tests.
class Reconnector : public QObject {
    Q_OBJECT
public:
    // random gives a number in [0, 1); the default is the system's generator.
    explicit Reconnector(const Clock& clock, std::function<double()> random = {}, QObject* parent = nullptr);

    // Waits the pause that follows the attempts made so far, then asks for the next attempt.
    void Schedule();
    // Ends reconnecting: nothing is pending and the next loss starts at the shortest pause.
    void Stop();
    // Between the first Schedule and Stop, attempts included.
    bool IsActive() const { return active; }
    // Whole seconds until the next attempt, rounded up; -1 when none is waiting.
    int SecondsLeft() const;
    // Reads the clock: counts down, and asks for the attempt once its time has come.
    void Tick();

    // The pause before attempt n (0 the first): 2 s doubled n times, at most 60 s.
    static int64_t BasePauseMs(int attempt);
    // The base pause shortened by up to a fifth: random 0 gives the base, near 1 four fifths.
    static int64_t PauseMs(int attempt, double random);

    static constexpr int64_t kFirstPauseMs = 2000;
    static constexpr int64_t kLongestPauseMs = 60000;
    static constexpr int kTickMs = 250;

signals:
    // The seconds left whenever they change; -1 once nothing is waiting any more.
    void Countdown(int seconds);
    // Time to connect again; the caller schedules the next one if it fails.
    void Attempt();

private:
    const Clock& clock;
    std::function<double()> random;
    QTimer ticker;
    bool active = false;
    int attempts = 0;
    int64_t dueMs = -1;
    int shownSeconds = -1;
};
