#pragma once
#include "map/MapLabelPlacer.h"
#include "map/MapRaster.h"
#include <QByteArray>
#include <QPoint>
#include <QPointF>
#include <QRect>
#include <QRgb>
#include <QSize>
#include <vector>

class ChannelState;
class MapFilter;
class MapSprites;
class MapViewport;
struct ChannelMember;

// How a view labels its members (the map properties sheet sets these).
struct MapSceneOptions {
    int captionStyle = 0;
    int captionLength = 0;
    bool showDot = true;
    bool oneFont = false;
    bool userColours = true;
    bool showMarkers = true;
    bool trackEveryone = false;
    int trailLength = 1;
    // Shown in a round radar: members pinned to the edge stay inside its circle.
    bool round = false;
    // The facet the view shows: members elsewhere are not drawn; quick marks carry no facet
    // and are drawn on every one.
    int facet = 0;
    // False until the channel's members are to be drawn: only the other layers' labels are placed.
    bool members = true;
};

// One member as the layers draw it: the view points of its position, trail and quick mark.
struct MapItem {
    const ChannelMember* member = nullptr;
    // The caption made by a caption style other than the nick alone; null for the nick.
    QByteArray madeCaption;
    // The label's text: the nick or the made caption. The member's own, not a copy of it, so
    // that making the items of a crowd writes nothing into the members' memory.
    const QByteArray& Caption() const;
    QPoint point, previous, marker;
    QPoint trail[5];
    QRgb foreground = 0, shadow = 0;
    const QByteArray* fontName = nullptr; // the member's, or the one font all labels may use
    // Tracked beyond the view: drawn at its edge with an arrow pointing along `outwards`.
    bool pinned = false;
    QPointF outwards;
    bool hasMarker = false;
    // The member stands on the facet shown; an item without it is only its quick mark.
    bool onFacet = true;
    int label = -1, markLabel = -1; // in MapScene::labels; -1 without one
};

// What a map view draws, in view pixels: the items of the members its filter shows, and their
// labels and quick-mark labels placed so that none covers another. Widget-free.
class MapScene {
public:
    std::vector<MapItem> items;
    // Member labels (the user's own first), then quick-mark labels, then the other layers' labels.
    std::vector<MapLabel> labels;
    std::vector<int> labelItems; // the item each member or mark label belongs to
    std::vector<MapRaster::MaskView> labelMasks; // each member or mark label's text mask, in the cache

    // The items of the members the filter shows, in view pixels. The filter is asked on the
    // calling thread; the items are made on every core.
    void CollectItems(const ChannelState& channel, MapFilter& filter, const MapViewport& viewport,
                      QSize client, const MapSceneOptions& options);
    // The items' labels and quick-mark labels with their masks, placed; `otherLabels`
    // (landmarks) are placed after them, where they find room. Sets the items' label indices
    // and nothing else of them, so their places may be read meanwhile on another thread.
    void PlaceLabels(QSize client, MapSprites& sprites, const std::vector<MapLabel>& otherLabels = {});
    // Where other label i went: an empty rectangle when it found no room.
    QRect OtherLabelRect(int i) const { return labels[size_t(firstOtherLabel + i)].rect; }
    bool IsMarkLabel(int label) const { return label >= firstMarkLabel; }
    // A placed label's text: the caption or the mark's text, and " +N" when others joined it.
    QByteArray LabelText(int label) const;
    // The members whose dot or label is at a view point: one member, or a group's members
    // (its head first); empty when there is none.
    std::vector<const ChannelMember*> MembersAt(QPoint viewPoint) const;

private:
    std::vector<const ChannelMember*> GroupOf(int label) const;

    MapLabelPlacer placer;
    int firstMarkLabel = 0;
    int firstOtherLabel = 0;
};
