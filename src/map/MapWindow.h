#pragma once
#include "map/MapView.h"
#include <QWidget>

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
    // The pane the filter tree will fill; empty until then.
    QWidget* FilterPane() const { return filterPane; }

    void ToggleFilterPane();

private:
    ChannelState& channel;
    MapWindowShared shared;
    QSplitter* splitter;
    QWidget* filterPane;
    MapView* view;
    QWidget* controlBar;
    QWidget* toolPanel;
};
