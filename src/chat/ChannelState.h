#pragma once
#include "chat/ChannelMember.h"
#include "chat/MemberListModel.h"
#include <QObject>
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
// it unless trimAll is set.
struct EventWords {
    QByteArrayList words;
    QByteArray rest;
    int count = 0;
    QByteArray Word(int i) const { return i < words.size() ? words.at(i) : QByteArray(); }
};
EventWords SplitEventWords(const QByteArray& text, int n, bool trimAll = false);

// A channel's state and the interpreter of its events. Lines to show leave through
// LineShown; lines to send, map calls and query renames go to the services.
class ChannelState : public QObject {
    Q_OBJECT
public:
    ChannelState(const QByteArray& name, const ChannelServices& services, QObject* parent = nullptr);

    void HandleChannelEvent(const QByteArray& event);
    void RequestChannelRefresh();
    // Drops the member list before the server fills it again (a refresh or a rejoin).
    void ClearMembers();
    // Drops the modes, key, limit and topic before a rejoin, whose events bring them anew.
    void ForgetModes();
    void UpdateChannelCaption();
    ChannelMember* FindMember(const QByteArray& nick) const;
    int FindMemberRow(const QByteArray& nick) const { return list.FindRow(nick); }
    bool OnMemberLeft(const QByteArray& nick);
    bool OnMemberPosition(const QByteArray& nick, int x, int y, int z, int shard);
    bool OnMemberMarker(const QByteArray& nick, int x, int y, const QByteArray& text);
    // Deletes a member's record; map views drop the members that left while drawing.
    void RemoveMember(const ChannelMember* member);
    // "New &Map...": opens the map with the next event.
    void RequestMap();
    // Sends text typed into a map window: "/me" as an action, other commands as typed.
    void SendChannelText(const QByteArray& text);

    const QByteArray& Name() const { return name; }
    QByteArray MapTitle() const;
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
    void TextCleared();
    void CaptionChanged(const QByteArray& caption);

private:
    using Handler = void (ChannelState::*)(const QByteArray& event);
    struct EventWord {
        const char* word;
        Handler handler;
    };
    static const EventWord eventWords[];

    void OnOpenMap(const QByteArray& event);
    void OnClear(const QByteArray& event);
    void OnRefresh(const QByteArray& event);
    void OnMode(const QByteArray& event);
    void OnJoin(const QByteArray& event);
    void OnPart(const QByteArray& event);
    void OnQuit(const QByteArray& event);
    void OnPos(const QByteArray& event);
    void OnKick(const QByteArray& event);
    void OnNick(const QByteArray& event);
    void OnTopic(const QByteArray& event);
    void OnAttrib(const QByteArray& event);
    void OnOp(const QByteArray& event);
    void OnMessage(const QByteArray& event);

    void Show(const QByteArray& line);
    void ShowWithOverlay(const QByteArray& line);
    // Marks a member as gone and deletes its row; false (after asking for a refresh) when either is missing.
    bool RemovePresentMember(const QByteArray& nick);
    // Relabels a member's row and sorts; false (after asking for a refresh) when it has no row.
    bool RelabelRow(const QByteArray& rowNick, const ChannelMember& member);
    bool IsOwnNick(const QByteArray& nick) const;
    void NoteActivity(const QByteArray& nick);

    QByteArray name;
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
    int mapCounter = 0;
    uint64_t activityCount = 0;
    MemberListModel list;
};
