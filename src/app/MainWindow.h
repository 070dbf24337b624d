#pragma once
#include "common/ChildWindowHost.h"
#include <QHash>
#include <QMainWindow>

class QAction;
struct ConsoleActions;
class QLabel;
class QMdiArea;
class QMdiSubWindow;
class QMenu;
class QToolBar;
class QToolButton;
class QuickSwitch;

// The kinds of child window; shut-down closes maps first, then channels, then the rest.
enum class ChildKind { Console, Channel, Query, Map, Bugs };

// The main frame: an MDI area with the status bar, the version bar and the QuickSwitch bar.
// Child windows are plain widgets; the frame wraps them in sub-windows and tabs.
class MainWindow : public QMainWindow, public ChildWindowHost {
    Q_OBJECT
public:
    explicit MainWindow(QWidget* parent = nullptr);
    ~MainWindow() override;

    // Adds a child window with its QuickSwitch tab; the tab goes when the widget is destroyed.
    void AddChildWindow(QWidget* child, const QString& tabName, ChildKind kind, bool inFront = true);
    // ChildWindowHost, for channel and query windows.
    void AddChild(QWidget* child, const QString& tabName, ChildWindowHost::Kind kind,
                  bool inFront = true) override;
    // A saved placement, or a comfortable size; either way the window fits its screen.
    void RestorePlacement(const QByteArray& saved);
    // Shows the child's window first when it is hidden.
    void ActivateChild(QWidget* child) override;
    void RemoveChild(QWidget* child) override;
    bool IsActiveChild(const QWidget* child) const;
    void RenameChild(QWidget* child, const QString& tabName) override;
    void SetChildTitle(QWidget* child, const QString& title) override;
    // Chat output marks the tab of a window that is not active; the active window's mark is cleared.
    void MarkActivity(QWidget* child, int level) override;
    void MarkTab(QWidget* child, int level) override;
    // The commands the server console offers on its tool bar and menu.
    ConsoleActions ConsoleCommands() const;
    QList<QWidget*> Children(ChildKind kind) const;
    // The first pane of the status bar; the text is shown as plain text.
    void SetStatusText(const QString& text) override;
    QString StatusText() const;

    QuickSwitch* Tabs() const { return quickSwitch; }
    QMdiArea* Area() const { return mdiArea; }

    // Commands that other parts of the program wire up.
    QAction* connectAction;
    QAction* attachAction;
    QAction* launchGameAction;
    QAction* gameCommandAction;
    QAction* useMacrosAction;
    QAction* debugModeAction;
    QAction* preferencesAction;
    QAction* macroPanelAction;
    QAction* mentionsAction;
    QAction* startupClientAction;
    QAction* showBugListAction;
    QAction* aboutAction;
    QAction* exitAction;
    QMenu* viewMenu;

signals:
    void ChildClosed(QWidget* child);

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void CreateMenus();
    void CreateBars();
    void OnSubWindowActivated(QMdiSubWindow* window);
    QMdiSubWindow* SubWindowOf(const QWidget* child) const;

    QMdiArea* mdiArea;
    QuickSwitch* quickSwitch;
    QLabel* statusPane;
    QToolBar* versionBar;
    QToolButton* macrosButton;
    QToolBar* switchBar;
    QHash<QWidget*, ChildKind> kinds;
};
