#pragma once
#include <QString>

class QWidget;

// The tab mark of a line that named the player, above new text (0), notice (1) and alert (2).
inline constexpr int kMentionMark = 3;

// What child windows need from the main window: their sub-window and QuickSwitch tab, the
// active-window test for activity marks, and the first status-bar pane.
class ChildWindowHost {
public:
    enum class Kind { Channel, Query };
    virtual ~ChildWindowHost() = default;
    // Adds the child and its tab; the tab and sub-window go when the widget is destroyed. A
    // child not opened in front stays behind the active window with its tab marked.
    virtual void AddChild(QWidget* child, const QString& tabName, Kind kind, bool inFront = true) = 0;
    virtual void ActivateChild(QWidget* child) = 0;
    // Deletes the child together with its frame, so that no empty frame is left behind.
    virtual void RemoveChild(QWidget* child) = 0;
    virtual void RenameChild(QWidget* child, const QString& tabName) = 0;
    virtual void SetChildTitle(QWidget* child, const QString& title) = 0;
    // New text in a window that is not active marks its tab; the active window's mark is cleared.
    virtual void MarkActivity(QWidget* child, int level) = 0;
    // Marks the child's tab at `level` even when it is the active window (console alerts).
    virtual void MarkTab(QWidget* child, int level) = 0;
    virtual void SetStatusText(const QString& text) = 0;
};
