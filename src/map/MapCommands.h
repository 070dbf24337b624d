#pragma once
#include <QList>
#include <QObject>
#include <QPoint>

class MapView;
class QAction;
class QKeySequence;
class QMenu;
class QWidget;

// The actions, shortcuts and context menu of a map window or a radar, for its view. The actions
// are installed on the window with Qt::WidgetWithChildrenShortcut, so their keys work wherever
// the focus is in it (the view, the filter tree, the control bar). The view asks for the menu
// (right button, the menu key); the commands call the view's operations.
class MapCommands : public QObject {
    Q_OBJECT
public:
    MapCommands(MapView& view, QWidget& window);

    QMenu* CreateContextMenu();
    // Sets the checks and visibility of the actions from the view's state.
    void UpdateActions();

    QAction* clothMapAction;
    QAction* overviewAction;
    QAction* relativeAction;
    QAction* zoomInAction;
    QAction* zoomOutAction;
    QAction* autoCentreAction;
    QAction* followAction;
    QAction* radarAction;
    QAction* quickMarkAction;
    QAction* removeQuickMarkAction;
    QAction* trackEveryoneAction;
    QAction* gotoAction;
    QAction* reportBugAction;
    QAction* newMapAction;
    QAction* toolsAction;
    QAction* filterAction;
    QAction* controlBarAction;
    QAction* propertiesAction;
    // The window's own commands, listed after "&Radar Mode" (the radar's opacity and
    // "Click-through").
    QList<QAction*> windowActions;

private:
    QAction* AddCommand(const QString& text, const QKeySequence& shortcut);
    void OpenContextMenu(QPoint at);

    MapView& view;
    QWidget& window;
};
