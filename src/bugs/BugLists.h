#pragma once
#include "bugs/BugListWindow.h"
#include "net/BugSink.h"

#include <QList>
#include <QPointer>

// The program's bug list windows. "$bugs" lines go to the oldest window still open and are
// ignored while none is.
class BugLists : public BugSink {
public:
    explicit BugLists(BugListServices services) : services(std::move(services)) {}

    // A new window; the caller places it in the main frame.
    BugListWindow* CreateWindow();
    // The window that "$bugs" lines go to; null while none is open.
    BugListWindow* OpenWindow();
    void AddBugLine(const QByteArray& text) override;

private:
    BugListServices services;
    QList<QPointer<BugListWindow>> windows;
};
