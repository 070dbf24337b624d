#include "map/ColourButton.h"
#include "map/MapSprites.h"
#include <QColorDialog>
#include <QPainter>
#include <QPixmap>

uint32_t ToWireColour(const QColor& colour) {
    return uint32_t(colour.red()) | uint32_t(colour.green()) << 8 | uint32_t(colour.blue()) << 16;
}

ColourButton::ColourButton(const QString& text, QWidget* parent) : QPushButton(text, parent) {
    setIconSize({28, 14});
    SetWireValue(0);
    connect(this, &QPushButton::clicked, this, &ColourButton::Choose);
}

void ColourButton::SetWireValue(uint32_t value) {
    wireValue = value & 0xFFFFFF;
    QPixmap swatch(iconSize() * devicePixelRatioF());
    swatch.setDevicePixelRatio(devicePixelRatioF());
    swatch.fill(QColor(WireColour(wireValue)));
    QPainter painter(&swatch);
    painter.setPen(Qt::gray);
    painter.drawRect(QRect(QPoint(), iconSize()).adjusted(0, 0, -1, -1));
    painter.end();
    setIcon(swatch);
    emit ColourChanged();
}

void ColourButton::Choose() {
    const QColor chosen = QColorDialog::getColor(QColor(WireColour(wireValue)), this,
                                                 text().remove(QLatin1Char('&')).remove(QLatin1Char(':')));
    if (chosen.isValid())
        SetWireValue(ToWireColour(chosen));
}
