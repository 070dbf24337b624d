#include "game/PositionTimer.h"

#include "game/GameLink.h"

PositionTimer::PositionTimer(GameLink& link) : link(link) {
    timer.setInterval(500);
    connect(&timer, &QTimer::timeout, this, &PositionTimer::OnPositionTick);
}

void PositionTimer::Start() {
    timer.start();
}

void PositionTimer::OnPositionTick() {
    ++ticks;
    if (ticks == 1 && firstTickHook && !firstTickHook())
        return;
    if (!link.IsAttached())
        link.AttachToGame();
    if (!link.IsAttached())
        return;
    link.ReadGamePosition();
    link.ReportPosition(ticks);
}
