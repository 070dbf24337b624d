#pragma once
#include <QByteArray>

// Receives "$bugs" lines; ignores them while the bug list window is closed.
class BugSink {
public:
    virtual ~BugSink() = default;
    virtual void AddBugLine(const QByteArray& text) = 0;
};
