#pragma once
#include <QObject>
#include <QTimer>
#include <functional>

class GameLink;

// The half-second heartbeat of the game link: attaches while detached, reads the position while
// attached and hands the tick count to the reporting step.
class PositionTimer : public QObject {
    Q_OBJECT
public:
    // Runs at the start of the first tick; returning false ends that tick (the program is closing).
    using FirstTickHook = std::function<bool()>;

    explicit PositionTimer(GameLink& link);
    void SetFirstTickHook(FirstTickHook hook) { firstTickHook = std::move(hook); }
    void Start();
    unsigned Ticks() const { return ticks; }

public slots:
    void OnPositionTick();

private:
    GameLink& link;
    QTimer timer;
    unsigned ticks = 0;
    FirstTickHook firstTickHook;
};
