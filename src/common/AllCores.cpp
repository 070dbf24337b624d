#include "common/AllCores.h"
#include <QThread>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <memory>
#include <mutex>
#include <thread>

namespace {
// A moment's pause in a wait on the processor, which leaves the core to others where it can.
// (Yielding to the scheduler instead made the other core slower in a virtual machine.)
inline void Relax() {
#if defined(__x86_64__) || defined(__i386__)
    __builtin_ia32_pause();
#else
    std::this_thread::yield();
#endif
}

// The work of one call, taken in turn by the calling thread and the helpers. Held shared, so
// that a helper coming after every item is taken touches only this.
struct Shares {
    Shares(int count, const std::function<void(int)>& work) : count(count), work(work) {}
    const int count;
    const std::function<void(int)>& work; // read only while an item is left to take
    std::atomic<int> next{0}, done{0};

    void Take() {
        for (int i = next++; i < count; i = next++) {
            work(i);
            if (++done == count)
                done.notify_all();
        }
    }
};

// A thread for each other core, kept for the program's life. The calls of a frame come a
// fraction of a millisecond apart, sooner than a sleeping thread wakes: between calls a helper
// watches for the next a little while before it sleeps.
class Helpers {
public:
    Helpers() {
        for (int i = 0; i < QThread::idealThreadCount() - 1; ++i) {
            std::thread([this] { Run(); }).detach();
            ++count;
        }
    }
    int Count() const { return count; }

    void Offer(std::shared_ptr<Shares> shares) {
        {
            const std::lock_guard lock(mutex);
            current = std::move(shares);
        }
        ++generation;
        generation.notify_all();
    }

private:
    static constexpr std::chrono::microseconds kWatch{500};

    void Run() {
        quint64 seen = 0;
        for (;;) {
            const auto since = std::chrono::steady_clock::now();
            while (generation == seen && std::chrono::steady_clock::now() - since < kWatch)
                Relax();
            if (generation == seen) {
                generation.wait(seen);
                continue;
            }
            seen = generation;
            std::shared_ptr<Shares> shares;
            {
                const std::lock_guard lock(mutex);
                shares = current;
            }
            if (shares)
                shares->Take();
        }
    }

    int count = 0;
    std::mutex mutex;
    std::shared_ptr<Shares> current;
    std::atomic<quint64> generation{0};
};

Helpers& TheHelpers() {
    // Never destroyed: the helpers use it until the process ends.
    static Helpers* helpers = new Helpers;
    return *helpers;
}
} // namespace

void RunOnAllCores(int count, const std::function<void(int)>& work) {
    if (count <= 0)
        return;
    auto shares = std::make_shared<Shares>(count, work);
    if (count > 1 && TheHelpers().Count() > 0)
        TheHelpers().Offer(shares);
    shares->Take();
    for (int done = shares->done; done < count; done = shares->done)
        shares->done.wait(done);
}
