#pragma once
#include "map/MapWindows.h"

// Stands in for the map windows until the program has them: map requests change nothing.
class NoMapWindows : public MapWindows {
public:
    void OpenChannelMap(const QByteArray&) override {}
    void CloseChannelMaps(const QByteArray&) override {}
    void ShowOverlay(const QByteArray&, const QByteArray&) override {}
};
