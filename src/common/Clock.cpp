#include "common/Clock.h"
#include <QElapsedTimer>

int64_t SystemClock::Milliseconds() const {
    static QElapsedTimer timer = [] {
        QElapsedTimer t;
        t.start();
        return t;
    }();
    return timer.elapsed();
}
