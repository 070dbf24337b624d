#pragma once
#include "landmarks/Landmark.h"
#include <QObject>
#include <QPoint>
#include <QSet>
#include <optional>

struct AppSettings;
class ChannelState;
class LandmarkStore;
class MapView;
class ProfileStore;
class Prompts;
class QMenu;
class QWidget;

// The landmark commands of a map view: adding a landmark or a note at the point clicked,
// editing, moving, deleting and sharing the one under it, and the "Landmarks" menu that shows
// or hides sets and categories, imports and exports marker files and chooses the marker folder.
class LandmarkCommands : public QObject {
    Q_OBJECT
public:
    LandmarkCommands(MapView& view, ChannelState& channel, LandmarkStore& store, AppSettings& settings,
                     ProfileStore& profile, Prompts& prompts);

    // Adds "&Landmark" (a submenu) and "General &Note" to the map's "Misc" menu for the view
    // point where the context menu opened.
    void AddToMenu(QMenu* misc, QPoint viewPoint);
    // The "Land&marks" menu.
    void AddLandmarksMenu(QMenu* menu);

    // Opens the dialog for a new landmark or note at a view point; true when one was added.
    bool AddAt(QPoint viewPoint, LandmarkKind kind);
    bool Edit(quint64 id);
    bool Delete(quint64 id);
    // Moves a landmark to a view point of the map shown.
    bool MoveTo(quint64 id, QPoint viewPoint);
    void Share(quint64 id);
    // In one of the player's own sets, which can be changed.
    bool IsOwn(quint64 id) const;

private:
    void ToggleHidden(const QString& key, const QString& name, bool hidden);
    void ImportMarkerFile();
    void ExportSet();
    void ChooseMarkerFolder();
    QWidget* Parent() const;

    MapView& view;
    ChannelState& channel;
    LandmarkStore& store;
    AppSettings& settings;
    ProfileStore& profile;
    Prompts& prompts;
    // Picked by "Move": "Move Here" puts it at the point of the next menu.
    std::optional<quint64> picked;
};

// The sets and categories the profile hides, applied to a store.
void ApplyLandmarkSettings(LandmarkStore& store, ProfileStore& profile);
