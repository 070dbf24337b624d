#include "common/CustomColours.h"
#include "common/ProfileStore.h"

namespace {
const QString kSection = QStringLiteral("Custom Colors");
}

int ColorRefFromRgb(QRgb colour) {
    return qRed(colour) | qGreen(colour) << 8 | qBlue(colour) << 16;
}

QRgb RgbFromColorRef(int colorRef) {
    return qRgb(colorRef & 0xFF, (colorRef >> 8) & 0xFF, (colorRef >> 16) & 0xFF);
}

CustomColours& CustomColours::Shared() {
    static CustomColours table;
    return table;
}

void CustomColours::Load(ProfileStore& store) {
    if (loaded)
        return;
    loaded = true;
    for (int i = 0; i < kCount; ++i)
        colours[i] = stored[i] = store.GetInt(kSection, QString::number(i), kWhite);
}

bool CustomColours::Store(ProfileStore& store) {
    bool written = true;
    for (int i = 0; i < kCount; ++i) {
        if (colours[i] == stored[i])
            continue;
        const QString key = QString::number(i);
        const bool ok = colours[i] == kWhite ? store.WriteString(kSection, key, std::nullopt)
                                             : store.WriteInt(kSection, key, colours[i]);
        if (ok)
            stored[i] = colours[i];
        written = written && ok;
    }
    return written;
}
