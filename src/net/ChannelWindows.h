#pragma once
#include <QByteArray>
#include <QByteArrayView>
#include <QList>
#include <utility>

// What the dispatcher needs of an open channel window.
class ChannelEventTarget {
public:
    virtual ~ChannelEventTarget() = default;
    // One event as it follows the channel name on the wire; it is valid only during the call.
    virtual void HandleChannelEvent(QByteArrayView event) = 0;
    virtual QByteArray ChannelName() const = 0;
    virtual QByteArray ChannelKey() const = 0;
    // When set (the default), closing the window sends "/part".
    virtual void SetPartOnClose(bool partOnClose) = 0;
    // The server has taken the user out of the channel: the window stays to be read but is no
    // longer live, and closing it sends nothing.
    virtual void MarkLeft() = 0;
    // A join for a window that was left makes it live again; false when it was never left.
    virtual bool Rejoin() = 0;
    // Shows a line from the server (an error or an answer) in the channel text.
    virtual void ShowLine(const QByteArray& line) = 0;
};

// Channel windows, found by exact (case-sensitive) channel name.
class ChannelWindows {
public:
    virtual ~ChannelWindows() = default;
    virtual ChannelEventTarget* FindChannelWindow(QByteArrayView name) = 0;
    // Returns false when the window could not be created.
    virtual bool CreateChannelWindow(const QByteArray& name) = 0;
    virtual void CloseChannelWindow(const QByteArray& name) = 0;
    virtual void CloseAllChannelWindows() = 0;
    // How many are open; the dispatcher caps what a server can open.
    virtual int ChannelWindowCount() const { return 0; }
    // The name and key of each channel whose window went offline with the connection (not
    // one the player was kicked from), to join again after reconnecting.
    virtual QList<std::pair<QByteArray, QByteArray>> ChannelsToRejoin() const { return {}; }
};
