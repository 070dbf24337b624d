#pragma once
#include "map/MapView.h"
#include <QWidget>

class MapFilterTree;
class QSplitter;
class QWidget;

// A channel's map window: the filter pane and the map view side by side in a splitter, the
// control bar above them and the narrow tool bar at their left (hidden at start).
class MapWindow : public QWidget {
    Q_OBJECT
public:
    MapWindow(ChannelState& channel, MapPack& pack, const MapServices& services, QWidget* parent = nullptr);

    MapView* View() const { return view; }
    ChannelState& Channel() const { return channel; }
    // "*" and the channel name without its "#".
    QByteArray Title() const;
    // The filter tree of the left pane; the view draws the members it shows.
    MapFilterTree* FilterPane() const { return filterPane; }

    void ToggleFilterPane();

private:
    ChannelState& channel;
    MapWindowShared shared;
    QSplitter* splitter;
    MapFilterTree* filterPane;
    MapView* view;
    QWidget* controlBar;
    QWidget* toolPanel;
};
