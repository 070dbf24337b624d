/*
 * Builds what a map view draws, in view pixels. CollectItems asks the filter about each channel
 * member on the calling thread, then projects the shown members into MapItems on all cores and
 * drops those wholly outside a margin around the view. PlaceLabels then turns item captions and
 * quick-mark texts into labels with cached masks, appends the caller's other labels, and runs the
 * placer. LabelText, GroupOf and MembersAt read the placed labels back, so they need PlaceLabels
 * run after CollectItems. Member and mark labels share indices across labels, labelItems and
 * labelMasks; other labels sit only in labels.
 */
#include "map/MapScene.h"
#include "chat/ChannelState.h"
#include "common/AllCores.h"
#include "common/WireText.h"
#include "map/MapFilter.h"
#include "map/MapSprites.h"
#include "map/MapText.h"
#include "map/MapViewport.h"
#include <QFontMetrics>
#include <QHash>
#include <algorithm>
#include <cmath>
#include <numeric>

namespace {
// Members this far beyond the view still get their label placed: part of it may show.
constexpr int kLabelReach = 160;
// A round view pins its members this many pixels inside its circle; a rectangular view pins them
// to its very edge.
constexpr int kPinMargin = 14;
// The font of every label when the view uses one font for all.
const QByteArray kOneFont = QByteArrayLiteral("Comic Sans MS");

// toPoint rounds the viewport's floating point to the nearest whole pixel.
QPoint ViewPoint(const MapViewport& viewport, int x, int y) {
    return viewport.WorldToView(QPointF(x, y)).toPoint();
}

// Moves a point outside the view (or a round view's circle) onto its edge, and says where
// outwards lies; false when the point is inside.
bool PinToEdge(QPoint& point, QPointF& outwards, QSize client, bool round) {
    if (round) {
        const QPointF centre(client.width() / 2.0, client.height() / 2.0);
        const double radius = std::min(client.width(), client.height()) / 2.0 - kPinMargin;
        const QPointF offset = QPointF(point) - centre;
        const double distance = std::hypot(offset.x(), offset.y());
        // The zero test keeps the division below from dividing by zero when a view under 28 pixels
        // across makes the radius negative.
        if (distance <= radius || distance == 0)
            return false;
        outwards = offset / distance;
        // For example, a 200×100 client has centre (100, 50) and radius 36, so point (200, 50)
        // gets outwards (1, 0) and is moved to (136, 50).
        point = (centre + outwards * radius).toPoint();
        return true;
    }
    if (QRect(QPoint(), client).contains(point))
        return false;
    // Each axis of outwards is -1, 0 or 1, and a diagonal is left unnormalised: in a 300×200
    // client, (-40, 250) gets outwards (-1, 1) and is clamped to (0, 200).
    outwards = QPointF(point.x() < 0                ? -1
                       : point.x() > client.width() ? 1
                                                    : 0,
                       point.y() < 0                 ? -1
                       : point.y() > client.height() ? 1
                                                     : 0);
    point = {std::clamp(point.x(), 0, client.width()), std::clamp(point.y(), 0, client.height())};
    return true;
}
} // namespace

const QByteArray& MapItem::Caption() const {
    // Only a null made caption falls back to the nick; an empty one made by a style is returned as
    // it is.
    return madeCaption.isNull() ? member->nick : madeCaption;
}

void MapScene::CollectItems(const ChannelState& channel, MapFilter& filter, const MapViewport& viewport,
                            QSize client, const MapSceneOptions& options) {
    items.clear();
    // With members off, the items stay empty and PlaceLabels places only the other layers' labels.
    if (!options.members)
        return;
    const QRect reach =
        QRect(QPoint(), client).adjusted(-kLabelReach, -kLabelReach, kLabelReach, kLabelReach);
    // The filter is asked here, on this thread; the members it shows become items on every core.
    struct Shown {
        const ChannelMember* member;
        int number; // in the user list, for captions that number the members
    };
    std::vector<Shown> shown;
    auto marked = [&](const ChannelMember& member) {
        // A marker at world (0, 0) counts as no marker.
        return options.showMarkers && (member.markerX != 0 || member.markerY != 0);
    };
    const auto& members = channel.Members();
    int number = 0;
    // The members are walked from last to first, so number 1 is the last entry of Members().
    for (auto it = members.rbegin(); it != members.rend(); ++it) {
        const ChannelMember& member = **it;
        ++number;
        // The filter is changed here, before the parallel part, because it is not touched from the
        // worker chunks.
        if (!filter.HasMemberEntry(member))
            filter.AddMemberEntry(member);
        // A position of (0, 0) is taken as unknown. Off-facet members stay only when they carry a
        // marker.
        if (!filter.IsMemberShown(member) || (member.position.x == 0 && member.position.y == 0))
            continue;
        if (member.facet == options.facet || marked(member))
            shown.push_back({&member, number});
    }
    // The items are sized up front, so each chunk writes only its own slots and items[i] matches
    // shown[i].
    items.resize(shown.size());
    constexpr int kChunk = 512;
    // For example, 1300 shown members make 3 chunks, the last covering 1024 to 1299; none shown
    // makes no chunks.
    RunOnAllCores(int((shown.size() + kChunk - 1) / kChunk), [&](int chunk) {
        const size_t end = std::min(shown.size(), size_t(chunk + 1) * kChunk);
        for (size_t i = size_t(chunk) * kChunk; i < end; ++i) {
            const ChannelMember& member = *shown[i].member;
            MapItem& item = items[i];
            item.member = &member;
            item.onFacet = member.facet == options.facet;
            if (options.captionStyle != 0)
                item.madeCaption =
                    MemberCaption(member, options.captionStyle, options.captionLength, shown[i].number);
            item.point = ViewPoint(viewport, member.position.x, member.position.y);
            // previous always reads trail[0], while the loop fills trailLength entries, which must
            // stay within trail's five.
            item.previous = ViewPoint(viewport, member.trail[0].x, member.trail[0].y);
            for (int step = 0; step < options.trailLength; ++step)
                item.trail[step] = ViewPoint(viewport, member.trail[step].x, member.trail[step].y);
            item.foreground = options.userColours ? WireColour(member.foreground) : qRgb(255, 255, 255);
            item.shadow = options.userColours ? WireColour(member.shadow) : qRgb(0, 0, 0);
            item.fontName = options.oneFont ? &kOneFont : &member.fontName;
            // Pinning moves item.point onto the edge, so the bounds below always meet the reach.
            if (item.onFacet && (options.trackEveryone || member.tracked))
                item.pinned = PinToEdge(item.point, item.outwards, client, options.round);
            item.hasMarker = marked(member);
            if (item.hasMarker)
                item.marker = ViewPoint(viewport, member.markerX, member.markerY);
            // Only what can show: the dot and label, the trail, the vector, the mark.
            QRect bounds;
            // Off-facet items start from an empty rectangle, so only their marker counts. Trail
            // points at world (0, 0) are skipped.
            if (item.onFacet) {
                bounds = QRect(item.point, QSize(1, 1));
                for (int step = 0; step < options.trailLength; ++step)
                    if (member.trail[step].x != 0 || member.trail[step].y != 0)
                        bounds |= QRect(item.trail[step], QSize(1, 1));
            }
            if (item.hasMarker)
                bounds |= QRect(item.marker, QSize(1, 1));
            if (!bounds.intersects(reach))
                item.member = nullptr;
        }
    });
    // erase_if keeps the order of the rest, so the items stay in shown order.
    std::erase_if(items, [](const MapItem& item) { return !item.member; });
}

void MapScene::PlaceLabels(QSize client, MapSprites& sprites, const std::vector<MapLabel>& otherLabels) {
    labels.clear();
    labelItems.clear();
    labelMasks.clear();
    const QRect view(QPoint(), client);
    const QRect reach = view.adjusted(-kLabelReach, -kLabelReach, kLabelReach, kLabelReach);
    // The user's own label is placed first, then the members in list order, then the marks.
    auto addLabel = [&](int itemIndex, QPoint anchor, const MapRaster::MaskView& mask, bool keepInside) {
        MapLabel label;
        label.anchor = anchor;
        label.size = mask.size - QSize(2, 2); // the mask's shadow reaches one pixel out
        label.keepInside = keepInside;
        labels.push_back(label);
        labelItems.push_back(itemIndex);
        labelMasks.push_back(mask);
        return int(labels.size()) - 1;
    };
    std::vector<int> order(items.size());
    std::iota(order.begin(), order.end(), 0);
    // This puts the user's item first and keeps the rest in collected order: with item 3 as the
    // user, 0..4 becomes 3, 0, 1, 2, 4.
    std::stable_partition(order.begin(), order.end(), [&](int i) { return items[i].member->isMe; });
    for (int i : order) {
        MapItem& item = items[i];
        // Pinned labels are kept inside the view, since their dot sits on its edge.
        if (item.onFacet && !item.Caption().isEmpty() && reach.contains(item.point))
            item.label = addLabel(i, item.point, sprites.Label(item.member, item.Caption(), *item.fontName),
                                  item.pinned);
    }
    // IsMarkLabel and MembersAt split the labels at this index, and OtherLabelRect splits them at
    // firstOtherLabel.
    firstMarkLabel = int(labels.size());
    for (int i : order) {
        MapItem& item = items[i];
        if (item.hasMarker && !item.member->markerText.isEmpty() && reach.contains(item.marker))
            item.markLabel = addLabel(i, item.marker + QPoint(4, -8),
                                      sprites.Label(reinterpret_cast<const char*>(item.member) + 1,
                                                    item.member->markerText, *item.fontName),
                                      false);
    }
    firstOtherLabel = int(labels.size());
    for (MapLabel label : otherLabels) {
        // Other labels are marked optional, and they get no labelItems or labelMasks entry.
        label.optional = true;
        labels.push_back(label);
    }
    // " +N" is measured once per font: the sign's width and a digit's width.
    QHash<QByteArray, std::pair<int, int>> suffixWidths;
    placer.Place(labels, view, [&](int label, int count) {
        const QByteArray& font = *items[labelItems[label]].fontName;
        auto it = suffixWidths.find(font);
        if (it == suffixWidths.end()) {
            const QFontMetrics metrics(LabelFont(font));
            it = suffixWidths.insert(font, {metrics.horizontalAdvance(QStringLiteral(" +")),
                                            metrics.horizontalAdvance(QLatin1Char('0'))});
        }
        // For example, if " +" is 10 pixels and a digit is 7, a count of 12 gives 10 + 7 × 2 = 24.
        // The widths are cached per font for this call only.
        return it->first + it->second * int(QByteArray::number(count).size());
    });
}

QByteArray MapScene::LabelText(int label) const {
    const MapItem& item = items[labelItems[label]];
    QByteArray text = IsMarkLabel(label) ? item.member->markerText : item.Caption();
    if (labels[label].suffixShown)
        text += " +" + QByteArray::number(labels[label].grouped);
    return text;
}

std::vector<const ChannelMember*> MapScene::GroupOf(int label) const {
    // The head's member comes first, then each label grouped under it in label order, found by
    // scanning every label.
    std::vector<const ChannelMember*> group{items[labelItems[label]].member};
    for (size_t other = 0; other < labels.size(); ++other)
        if (labels[other].group == label)
            group.push_back(items[labelItems[other]].member);
    return group;
}

std::vector<const ChannelMember*> MapScene::MembersAt(QPoint viewPoint) const {
    // Only member labels are searched, last placed first; mark labels and other labels are never
    // hit.
    for (int label = firstMarkLabel - 1; label >= 0; --label)
        if (labels[label].rect.contains(viewPoint))
            return GroupOf(label);
    for (auto it = items.rbegin(); it != items.rend(); ++it) {
        if (!it->onFacet)
            continue;
        const QPoint offset = it->point - viewPoint;
        // A dot is hit within 5 pixels on each axis (an 11×11 square), later items first. A dot
        // whose label joined a group returns the head's whole group.
        if (std::abs(offset.x()) <= 5 && std::abs(offset.y()) <= 5)
            return it->label >= 0 && labels[it->label].group >= 0 ? GroupOf(labels[it->label].group)
                                                                  : std::vector{it->member};
    }
    return {};
}
