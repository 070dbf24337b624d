#pragma once
#include <functional>

// Runs work(i) for each i in [0, count) on the calling thread and on a private pool of one thread
// for each other core, each thread taking the next i when it is free; returns when all are done.
// The caller takes every item no helper has taken, so calls may come from any thread, even from
// inside work. Work that must stay on the calling thread (widgets) does not belong here.
void RunOnAllCores(int count, const std::function<void(int)>& work);
