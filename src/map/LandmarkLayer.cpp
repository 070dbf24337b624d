#include "map/LandmarkLayer.h"
#include "common/Facets.h"
#include "game/Sextant.h"
#include "landmarks/Landmark.h"
#include "landmarks/LandmarkStore.h"

#include "map/MapScene.h"
#include "map/MapSprites.h"
#include "map/MapViewport.h"
#include <QFontMetrics>
#include <QPainter>

namespace {
// Landmarks this far beyond the view still get their label placed: part of it may show.
constexpr int kLabelReach = 160;
constexpr qsizetype kKeptLabels = 4096;
constexpr QPoint kIconCentre(LandmarkLayer::kIconSize / 2, LandmarkLayer::kIconSize / 2);
} // namespace

QByteArray LandmarkLabelFont() {
    return QByteArrayLiteral("Overlay");
}

QString LandmarkToolTip(const Landmark& landmark) {
    QString text = QStringLiteral("<qt><b>") +
                   landmark.name.toHtmlEscaped().replace(QLatin1Char('\n'), QStringLiteral("<br>")) +
                   QStringLiteral("</b>");
    if (!landmark.category.isEmpty())
        text += QStringLiteral("<br>") + landmark.category.toHtmlEscaped();
    text += QStringLiteral("<br>") + FacetName(landmark.facet).toHtmlEscaped() + QStringLiteral(" &nbsp; ") +
            QString::number(landmark.x) + QStringLiteral(", ") + QString::number(landmark.y) +
            QStringLiteral(" &nbsp; ") + FormatSextant(landmark.x, landmark.y).toHtmlEscaped();
    return text + QStringLiteral("</qt>");
}

void LandmarkLayer::Collect(const LandmarkStore& store, int facet, const MapViewport& viewport, QSize client) {
    const Key now{viewport.Scale(), viewport.Centre(), client, facet, moving};
    if (now == key)
        return;
    key = now;
    ++revision;
    marks.clear();
    ownLabels.clear();
    const double scale = viewport.Scale();
    const double reach = kLabelReach / scale;
    found.clear();
    store.Query(facet, viewport.VisibleWorld().adjusted(-reach, -reach, reach, reach).toAlignedRect(), &found);
    const QRect view = QRect(QPoint(), client).adjusted(-kLabelReach, -kLabelReach, kLabelReach, kLabelReach);
    for (const Landmark* landmark : found) {
        if (scale < LandmarkMinScale(landmark->zoom))
            continue;
        Mark mark{landmark, viewport.WorldToView(QPointF(landmark->x, landmark->y)).toPoint()};
        if (moving && moving->id == landmark->id)
            mark.point = moving->point;
        if (!view.contains(mark.point))
            continue;
        if (landmark->kind == LandmarkKind::Landmark && !landmark->name.isEmpty()) {
            MapLabel label;
            label.anchor = mark.point;
            label.size = LabelSize(*landmark);
            label.optional = true;
            mark.label = int(ownLabels.size());
            ownLabels.push_back(label);
        }
        marks.push_back(mark);
    }
    // Sizes of landmarks long gone from the view are measured again when they come back.
    if (measured.size() > 4 * qsizetype(marks.size()) + 4096)
        measured.clear();
    KeepLabelsWithRoom(client);
}

void LandmarkLayer::KeepLabelsWithRoom(QSize client) {
    // Placed among themselves once per view, most landmark labels find no room; only those that
    // did are offered to the placement of every paint, after the members'.
    placer.Place(ownLabels, QRect(QPoint(), client), [](int, int) { return 0; });
    std::vector<int> newIndex(ownLabels.size(), -1);
    int kept = 0;
    for (size_t i = 0; i < ownLabels.size(); ++i)
        if (!ownLabels[i].rect.isEmpty()) {
            newIndex[i] = kept;
            ownLabels[size_t(kept++)] = ownLabels[i];
        }
    ownLabels.resize(size_t(kept));
    for (Mark& mark : marks)
        if (mark.label >= 0)
            mark.label = newIndex[size_t(mark.label)];
}

void LandmarkLayer::DrawIcons(QPainter& painter) {
    for (const Mark& mark : marks) {
        const Landmark& landmark = *mark.landmark;
        painter.drawImage(mark.point - kIconCentre, landmark.kind == LandmarkKind::Note
                                                        ? icons.Note(kIconSize)
                                                        : icons.Icon(landmark.icon, landmark.colour, kIconSize));
    }
}

QSize LandmarkLayer::LabelSize(const Landmark& landmark) {
    Measured& entry = measured[landmark.id];
    if (entry.size.isEmpty() || entry.text != landmark.name) {
        // As the label's sprite measures it, less its shadow's pixel on each side.
        if (!metrics)
            metrics.emplace(LabelFont(LandmarkLabelFont()));
        entry.text = landmark.name;
        entry.size = QSize(std::max(1, metrics->horizontalAdvance(landmark.name)), metrics->height());
    }
    return entry.size;
}

void LandmarkLayer::RecordLabels(MapRaster::Layer& layer, const MapScene& scene) {
    for (const Mark& mark : marks) {
        const QRect rect = mark.label >= 0 ? scene.OtherLabelRect(mark.label) : QRect();
        if (rect.isEmpty())
            continue;
        const Landmark& landmark = *mark.landmark;
        const QRgb colour = landmark.colour.isValid() ? landmark.colour.rgb() : qRgb(255, 255, 255);
        layer.AddMask(labelSprites.Label(mark.landmark, landmark.name.toUtf8(), LandmarkLabelFont()),
                      rect.topLeft() - QPoint(1, 1), colour, qRgb(0, 0, 0));
    }
    // Which landmarks find room changes as members move: their labels are kept a while. Only
    // those not asked for this frame go, so the masks the raster will read stay.
    if (labelSprites.LabelCount() > kKeptLabels)
        labelSprites.Sweep();
}

const Landmark* LandmarkLayer::At(QPoint viewPoint, const MapScene& scene) const {
    for (auto it = marks.rbegin(); it != marks.rend(); ++it)
        if (it->label >= 0 && scene.OtherLabelRect(it->label).contains(viewPoint))
            return it->landmark;
    for (auto it = marks.rbegin(); it != marks.rend(); ++it)
        if (QRect(it->point - kIconCentre, QSize(kIconSize, kIconSize)).contains(viewPoint))
            return it->landmark;
    return nullptr;
}
