#include "common/AllCores.h"
#include <QThread>
#include <QThreadPool>
#include <algorithm>
#include <atomic>
#include <memory>

namespace {
// The work of one call, taken in turn by the calling thread and the pool's. Held shared, so
// that a helper starting after every item is taken touches only this.
struct Shares {
    explicit Shares(int count) : count(count) {}
    const int count;
    std::atomic<int> next{0}, done{0};

    void Take(const std::function<void(int)>& work) {
        for (int i = next++; i < count; i = next++) {
            work(i);
            if (++done == count)
                done.notify_all();
        }
    }
};

QThreadPool& Pool() {
    static QThreadPool pool;
    static const bool sized = [] {
        pool.setMaxThreadCount(std::max(1, QThread::idealThreadCount() - 1));
        return true;
    }();
    Q_UNUSED(sized);
    return pool;
}
} // namespace

void RunOnAllCores(int count, const std::function<void(int)>& work) {
    if (count <= 0)
        return;
    auto shares = std::make_shared<Shares>(count);
    QThreadPool& pool = Pool();
    const int helpers = std::min(count - 1, pool.maxThreadCount());
    // The helpers reach the work only through the items they take, all done before returning.
    const std::function<void(int)>* shared = &work;
    for (int i = 0; i < helpers; ++i)
        pool.start([shares, shared] { shares->Take(*shared); });
    shares->Take(work);
    for (int done = shares->done; done < count; done = shares->done)
        shares->done.wait(done);
}
