#pragma once
#include "common/ChildWindowHost.h"
#include <QWidget>

// A main window that does nothing, for tests of child windows; tests override what they record.
struct NullWindowHost : ChildWindowHost {
    void AddChild(QWidget*, const QString&, Kind, bool) override {}
    void ActivateChild(QWidget*) override {}
    void RemoveChild(QWidget* child) override { delete child; }
    void RenameChild(QWidget*, const QString&) override {}
    void SetChildTitle(QWidget*, const QString&) override {}
    void MarkActivity(QWidget*, int) override {}
    void MarkTab(QWidget*, int) override {}
    void SetStatusText(const QString&) override {}
};
