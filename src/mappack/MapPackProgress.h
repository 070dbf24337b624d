#pragma once
#include <atomic>
#include <functional>

// How far the work has come, and whether to stop. Report() is called on the thread that runs the
// work; the cancel flag may be set from any thread.
struct MapPackProgress {
    std::function<void(int percent)> report;
    const std::atomic<bool>* cancel = nullptr;

    void Report(int percent) const {
        if (report)
            report(percent);
    }
    bool Cancelled() const { return cancel && cancel->load(std::memory_order_relaxed); }
};
