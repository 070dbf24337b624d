#pragma once
#include <QWidget>
#include <functional>

class MentionList;
class QTreeView;

// "Mentions": the lines that named the player, newest first, with their window and time. A
// double-click (or Enter) on a line brings its window to the front.
class MentionsWindow : public QWidget {
    Q_OBJECT
public:
    MentionsWindow(MentionList& mentions, std::function<void(QWidget*)> activate, QWidget* parent = nullptr);

    QTreeView* List() const { return list; }
    // Brings the window of the mention in row to the front; nothing when it was closed.
    void GoTo(int row);

private:
    MentionList& mentions;
    std::function<void(QWidget*)> activate;
    QTreeView* list;
};
