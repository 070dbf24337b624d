#include "bugs/BugLists.h"

BugListWindow* BugLists::CreateWindow() {
    windows.removeAll(nullptr);
    auto* window = new BugListWindow(services);
    windows.append(window);
    return window;
}

void BugLists::AddBugLine(const QByteArray& text) {
    windows.removeAll(nullptr);
    if (!windows.isEmpty())
        windows.first()->AddBugLine(text);
}
