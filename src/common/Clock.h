#pragma once
#include <QDateTime>
#include <QTime>
#include <cstdint>

// Time of day for time stamps, overlay expiry and ping times; tests substitute a fixed clock.
class Clock {
public:
    virtual ~Clock() = default;
    virtual QTime TimeOfDay() const = 0;
    virtual int64_t Milliseconds() const = 0; // a monotonic millisecond counter
};

class SystemClock : public Clock {
public:
    QTime TimeOfDay() const override { return QTime::currentTime(); }
    int64_t Milliseconds() const override;
};
