#include "bugs/BugLists.h"

BugListWindow* BugLists::CreateWindow() {
    windows.removeAll(nullptr);
    auto* window = new BugListWindow(services);
    windows.append(window);
    return window;
}

BugListWindow* BugLists::OpenWindow() {
    windows.removeAll(nullptr);
    return windows.isEmpty() ? nullptr : windows.first().data();
}

void BugLists::AddBugLine(const QByteArray& text) {
    if (BugListWindow* window = OpenWindow())
        window->AddBugLine(text);
}
