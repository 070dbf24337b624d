#pragma once
#include "chat/ChannelMember.h"
#include "chat/MemberListModel.h"
#include "landmarks/Landmark.h"
#include <QByteArrayView>
#include <QElapsedTimer>
#include <QObject>
#include <QTimer>
#include <QVarLengthArray>
#include <memory>
#include <vector>

class ChatEnvironment;
class ConnectionInfo;
class LineSender;
class MapWindows;
class ProfileStore;
class QueryWindows;
struct AppSettings;

// The outside parts a channel talks to. All must outlive the channel.
struct ChannelServices {
    LineSender* sender;
    MapWindows* maps;
    QueryWindows* queries;
    ConnectionInfo* connection;
    ChatEnvironment* environment;
    const AppSettings* settings;
    ProfileStore* profile; // the "Maps" player colours and font
};

// Channel mode bits as they arrive on the wire.
enum ChannelModeFlag : uint8_t {
    ModeKeyed = 0x01,
    ModeModerated = 0x02,
    ModeSecret = 0x04,
    ModeLimit = 0x08,
    ModeTopicOps = 0x10,
    ModePrivate = 0x20,
    ModeInviteOnly = 0x40,
    ModeNoOutside = 0x80,
};

// The words of an event cut at spaces: words[0..n-1], the remainder, and how many words
// were followed by a space. Words are trimmed, except a last word that had no space after
// it unless trimAll is set. The words view the text, which must outlive them.
struct EventWords {
    QVarLengthArray<QByteArrayView, 10> words;
    QByteArrayView rest;
    int count = 0;
    QByteArrayView Word(int i) const { return i < words.size() ? words[i] : QByteArrayView(); }
};
EventWords SplitEventWords(QByteArrayView text, int n, bool trimAll = false);

// A channel's state and the interpreter of its events. Lines to show leave through
// LineShown; lines to send, map calls and query renames go to the services.
class ChannelState : public QObject {
    Q_OBJECT
public:
    ChannelState(const QByteArray& name, const ChannelServices& services, QObject* parent = nullptr);

    // One event as it follows the channel name on the wire, ended by a space and a carriage return.
    void HandleChannelEvent(QByteArrayView event);
    // Sends "/refresh", at most once per interval: a flood of events naming unknown members
    // would otherwise send one each. A request within the interval is sent when it ends.
    void RequestChannelRefresh();
    static constexpr int kRefreshIntervalMs = 5000;
    // Drops the member list before the server fills it again (a refresh or a rejoin).
    void ClearMembers();
    // Drops the modes, key, limit and topic before a rejoin, whose events bring them anew.
    void ForgetModes();
    void UpdateChannelCaption();
    ChannelMember* FindMember(QByteArrayView nick) const;
    int FindMemberRow(QByteArrayView nick) const;
    bool OnMemberLeft(QByteArrayView nick);
    bool OnMemberPosition(QByteArrayView nick, int x, int y, int z, int shard, int facet = 0);
    bool OnMemberMarker(QByteArrayView nick, int x, int y, QByteArrayView text);
    // Deletes a member's record at once (MemberRemoved first). Records of members who left
    // (map state 2) are deleted anyway at the end of the event-loop pass in which they left.
    void RemoveMember(const ChannelMember* member);
    // "New &Map...": opens the map with the next event.
    void RequestMap();
    // Sends text typed into a map window: "/me" as an action, other commands as typed.
    void SendChannelText(const QByteArray& text);

    const QByteArray& Name() const { return name; }
    const QByteArray& MapTitle() const { return mapTitle; }
    uint8_t Modes() const { return modes; }
    const QByteArray& Key() const { return key; }
    uint32_t Limit() const { return limit; }
    const QByteArray& Topic() const { return topic; }
    const QByteArray& Caption() const { return caption; }
    ChannelMember* OwnMember() const { return ownMember; }
    int MapCounter() const { return mapCounter; }
    MemberListModel* MemberList() { return &list; }
    // Newest last. A record's nick is changed only by the channel, which files records by nick.
    const std::vector<std::unique_ptr<ChannelMember>>& Members() const { return members; }
    const ChannelServices& Services() const { return services; }
    // The present members' nicks for completion: the most recently active first, the others
    // by name, the user's own nick last.
    QByteArrayList CompletionNicks() const;

signals:
    void LineShown(const QByteArray& line);
    // After the line of a message, action, outside message or notice: its sender and text.
    void MessageShown(const QByteArray& sender, const QByteArray& text, const QByteArray& line);
    // Another member's action line carried a shared landmark (shown as the line it is).
    void LandmarkShared(const QByteArray& sender, const Landmark& landmark);
    void TextCleared();
    void CaptionChanged(const QByteArray& caption);
    // A member record is about to be deleted: whoever keeps its address forgets it now.
    void MemberRemoved(const ChannelMember* member);

private:
    using Handler = void (ChannelState::*)(QByteArrayView event);
    struct EventWord {
        QByteArrayView word;
        Handler handler;
    };
    static const EventWord eventWords[];

    void OnOpenMap(QByteArrayView event);
    void OnClear(QByteArrayView event);
    void OnRefresh(QByteArrayView event);
    void OnMode(QByteArrayView event);
    void OnJoin(QByteArrayView event);
    void OnPart(QByteArrayView event);
    void OnQuit(QByteArrayView event);
    void OnPos(QByteArrayView event);
    void OnKick(QByteArrayView event);
    void OnNick(QByteArrayView event);
    void OnTopic(QByteArrayView event);
    void OnAttrib(QByteArrayView event);
    void OnOp(QByteArrayView event);
    void OnMessage(QByteArrayView event);

    void Show(const QByteArray& line);
    void ShowWithOverlay(const QByteArray& line);
    // Marks a member as gone and deletes its row; false (after asking for a refresh) when either is missing.
    bool RemovePresentMember(QByteArrayView nick);
    // Relabels a member's row, which showed oldLabel, and sorts; false (after asking for a
    // refresh) when it has no row.
    bool RelabelRow(QByteArrayView rowNick, const QByteArray& oldLabel, const ChannelMember& member);
    // Deletes the records of the members who left (map state 2) at the end of this pass.
    void ScheduleFreeLeftMembers();
    void FreeLeftMembers();
    bool IsOwnNick(QByteArrayView nick) const;
    void NoteActivity(QByteArrayView nick);

    QByteArray name;
    QByteArray mapTitle; // made once: every position event names it
    ChannelServices services;
    uint8_t modes = 0;
    QByteArray key;
    uint32_t limit = 0;
    QByteArray topic;
    QByteArray caption;
    std::vector<std::unique_ptr<ChannelMember>> members;
    MemberIndex memberIndex; // over members; a nick changes only through it
    ChannelMember* ownMember = nullptr;
    bool mapPending = false;
    bool freePending = false;
    QElapsedTimer lastRefresh;
    QTimer refreshTimer;
    int mapCounter = 0;
    uint64_t activityCount = 0;
    MemberListModel list;
};
