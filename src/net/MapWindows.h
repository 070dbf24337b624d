#pragma once
#include <QByteArray>

// Map windows of channels. A channel's map title is "*" and the channel name without its "#".
class MapWindows {
public:
    virtual ~MapWindows() = default;
    virtual void OpenChannelMap(const QByteArray& channelName) = 0;
    virtual void CloseChannelMaps(const QByteArray& channelName) = 0;
    // Passes a shown chat line to every map of that title, or to every map when the title is empty.
    virtual void ShowOverlay(const QByteArray& mapTitle, const QByteArray& text) = 0;
};
