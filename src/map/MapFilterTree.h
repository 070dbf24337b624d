#pragma once
#include "map/MapFilter.h"
#include <QHash>
#include <QPointer>
#include <QSet>
#include <QTreeWidget>

class ChannelState;
class MapCommands;
class MapView;
struct MapServices;
class QMenu;

// The filter pane of a map window: check boxes for "Players", with an entry per shard and the
// members under the shard they play on, and for the three object groups. A member is drawn only
// when its own box and every box above it are ticked. Under the mouse a member entry tells
// where the member is and draws a line to it on the map.
class MapFilterTree : public QTreeWidget, public MapFilter {
    Q_OBJECT
public:
    // Check states: 1 not ticked, 2 ticked, 3 not ticked but something below is, 4 both.
    enum CheckState { Unticked = 1, Ticked = 2, UntickedBelow = 3, TickedBelow = 4 };
    enum CheckOperation { Tick = 0, Untick = 1, Toggle = 2, Derive = 3 };
    // Where an entry keeps its state.
    static constexpr int CheckRole = Qt::UserRole + 1;

    MapFilterTree(ChannelState& channel, MapView& view, MapCommands& commands, const MapServices& services,
                  QWidget* parent = nullptr);
    ~MapFilterTree() override;

    QTreeWidgetItem* Players() const { return topLevelItem(0); }
    QTreeWidgetItem* ShardEntry(const QString& name) const;
    static int CheckOf(const QTreeWidgetItem* entry);
    static bool IsTicked(const QTreeWidgetItem* entry);
    // Changes an entry's state and walks up through its ancestors so that each tells whether
    // something below it is ticked.
    void SetCheck(QTreeWidgetItem* entry, int operation);
    // The entry and all its ancestors are ticked.
    static bool IsEntryShown(const QTreeWidgetItem* entry);

    QTreeWidgetItem* FindMemberEntry(const ChannelMember& member) const;
    // The member record of an entry; entries go with their records (ChannelState::MemberRemoved).
    ChannelMember* EntryMember(const QTreeWidgetItem* entry) const;
    // The record the entry last right-clicked belongs to, while the channel keeps it.
    ChannelMember* MenuMember() const { return menuMember; }
    // The entry under the shard the member plays on (at the top level when none matches), ticked.
    QTreeWidgetItem* AddMember(const ChannelMember& member);

    bool HasMemberEntry(const ChannelMember& member) const override { return FindMemberEntry(member); }
    void AddMemberEntry(const ChannelMember& member) override { AddMember(member); }
    void RemoveMemberEntry(const ChannelMember& member) override;
    bool IsMemberShown(const ChannelMember& member) const override;
    void ShowMember(const ChannelMember& member) override;

    // The user's choices, to keep across sessions: "+" and the path of each ticked shard or group
    // entry ("+Players/Baja"), "-" and the nick of each member unticked.
    QStringList Choices() const;
    // Ticks the shard and group entries as the choices say; members join unticked as they said.
    void RestoreChoices(const QStringList& choices);

    // Menu of the tree for the entry last right-clicked: "&Follow", "Always &Track" and the
    // window's "&Always Track Everyone".
    QMenu* CreateContextMenu();
    // The line drawn from the mouse to the member under it, in the map window's coordinates;
    // null when none is drawn.
    QLine LeaderLine() const { return leaderLine; }

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    QTreeWidgetItem* AddEntry(QTreeWidgetItem* parent, const QString& text, int picture);
    void ToggleEntry(QTreeWidgetItem* entry);
    void OpenContextMenu(QPoint at);
    void ShowMemberUnderMouse(QPoint at);
    void SetLeaderLine(QLine line);
    void ForgetMember(const ChannelMember* member);

    MapView& view;
    MapCommands& commands;
    const MapServices& services;
    // Both ways between entries and member records, looked up once per member and paint. The
    // channel owns the records; the tree changes only a record's tracking.
    QHash<const ChannelMember*, QTreeWidgetItem*> entryOf;
    QHash<const QTreeWidgetItem*, ChannelMember*> memberOf;
    ChannelMember* menuMember = nullptr;
    QLine leaderLine;
    QPointer<QWidget> lineOverlay;
    QSet<QString> untickedNicks; // remembered for members not in the tree yet
};
