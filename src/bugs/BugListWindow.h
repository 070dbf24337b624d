#pragma once
#include "bugs/BugListPrinter.h"
#include "game/WorldPosition.h"

#include <QWidget>
#include <functional>

struct AppSettings;
class ChildWindowHost;
class Clock;
class LineSender;
class QAction;
class QMenu;
class QToolBar;
class QTreeWidget;
class QTreeWidgetItem;

// What a bug list window needs from the rest of the program.
struct BugListServices {
    ChildWindowHost& host;
    LineSender& sender;
    const AppSettings& settings;
    const Clock& clock;
    std::function<WorldPosition()> ownPosition;          // the player's position in the game
    std::function<void(const QByteArray&)> typeIntoGame; // a line typed into the game client
    std::function<void(const QByteArray&)> openQuery;    // a private conversation with a nick
};

// The bug list: reported bugs with their arrival time, place, reporter and description above
// a closing "End..." row, with a tool bar and a context menu to report, delete, chat with the
// reporter, travel to the place and print. Entries live only in the window.
class BugListWindow : public QWidget {
    Q_OBJECT
public:
    explicit BugListWindow(BugListServices services, QWidget* parent = nullptr);

    // The text of a "$bugs" line after the word; malformed lines add nothing.
    void AddBugLine(const QByteArray& text);

    void AddBug();
    void DeleteBug();
    void ChatWithReporter();
    void GoToBugLocation();
    void PrintList();

    QList<BugRow> Rows() const;
    QTreeWidget* List() const { return list; }
    QToolBar* ToolBar() const { return toolBar; }
    QMenu* ContextMenu() const { return contextMenu; }

    // The oldest entries give way beyond this many, so a flood of lines cannot fill memory.
    static constexpr int kMaxEntries = 5000;

private:
    QTreeWidgetItem* FocusedEntry() const;
    void ShowContextMenu(const QPoint& globalPos);

    BugListServices services;
    QTreeWidget* list;
    QToolBar* toolBar;
    QMenu* contextMenu;
};
