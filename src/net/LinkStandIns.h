#pragma once
// Stand-ins for the windows that the server link hands lines to, for builds and tools
// that have none: every channel event is "not a member", private messages go to the console,
// channels have no maps, bug lines and remote-control notes are dropped.
#include "net/BugSink.h"
#include "net/ChannelWindows.h"
#include "net/MapWindows.h"
#include "net/QueryWindows.h"
#include "net/RemoteReceiver.h"

class NoChannelWindows : public ChannelWindows {
public:
    ChannelEventTarget* FindChannelWindow(QByteArrayView) override { return nullptr; }
    bool CreateChannelWindow(const QByteArray&) override { return false; }
    void CloseChannelWindow(const QByteArray&) override {}
    void CloseAllChannelWindows() override {}
};

class NoQueryWindows : public QueryWindows {
public:
    bool HasQueryWindow(const QByteArray&) override { return false; }
    bool CreateQueryWindow(const QByteArray&) override { return false; }
    void AddQueryLine(const QByteArray&, const QByteArray&) override {}
    void RenameQueryWindow(const QByteArray&, const QByteArray&) override {}
};

class NoMapWindows : public MapWindows {
public:
    void OpenChannelMap(const QByteArray&) override {}
    void CloseChannelMaps(const QByteArray&) override {}
    void ShowOverlay(const QByteArray&, const QByteArray&) override {}
};

class NoBugSink : public BugSink {
public:
    void AddBugLine(const QByteArray&) override {}
};

class NoRemoteReceiver : public RemoteReceiver {
public:
    void HandleRemoteNote(const QByteArray&, const QByteArray&, const QByteArray&) override {}
};
