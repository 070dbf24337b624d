#pragma once
#include <QHash>
#include <QIcon>
#include <QTabBar>

// The main frame's tab bar: one tab per chat, map or bug window, each with an activity
// mark (none, or 0, 1, 2, 3: new text, notice, alert, mention). A click on a tab activates its
// window. A mention also draws the tab's text in the mention colour.
class QuickSwitch : public QTabBar {
    Q_OBJECT
public:
    explicit QuickSwitch(QWidget* parent = nullptr);

    void AddTab(const QString& name, QWidget* window);
    void RemoveTab(QWidget* window);
    void RenameTab(QWidget* window, const QString& name);
    // A level below 0 clears the mark; otherwise the mark becomes the greater of the two.
    void MarkTab(QWidget* window, int level);
    void SelectTab(QWidget* window);
    int Mark(QWidget* window) const;

signals:
    void ActivateWindow(QWidget* window);

private:
    int IndexOf(QWidget* window) const;

    QHash<QWidget*, int> marks;
    const QIcon markIcons[4];
};
