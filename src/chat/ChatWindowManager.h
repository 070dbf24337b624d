#pragma once
#include "chat/ChannelState.h"
#include "chat/LandmarkOffers.h"
#include "net/ChannelWindows.h"
#include "net/QueryWindows.h"
#include <QHash>
#include <QObject>
#include <QPointer>
#include <functional>

class ChannelWindow;
class ChatLogBook;
class ChatTextView;
class MentionList;
class QueryWindow;
class ChildWindowHost;
class Clock;
class ConsoleSink;
class MemberActionHandlers;
class Prompts;
class StateListenerRegistry;

// Everything the chat windows use; all must outlive the windows. channel.queries is filled
// in by the manager itself.
struct ChatWindowServices {
    ChannelServices channel;
    ConsoleSink* console;
    ChildWindowHost* host;
    MemberActionHandlers* actions;
    StateListenerRegistry* stateListeners;
    Prompts* prompts;
    const Clock* clock;
};

// The channel and query windows that the dispatcher finds by exact name, and OpenQuery.
class ChatWindowManager : public QObject, public ChannelWindows, public QueryWindows {
    Q_OBJECT
public:
    explicit ChatWindowManager(const ChatWindowServices& services, QObject* parent = nullptr);
    ~ChatWindowManager() override;

    ChannelEventTarget* FindChannelWindow(QByteArrayView name) override;
    bool CreateChannelWindow(const QByteArray& name) override;
    void CloseChannelWindow(const QByteArray& name) override;
    void CloseAllChannelWindows() override;
    int ChannelWindowCount() const override;
    QList<std::pair<QByteArray, QByteArray>> ChannelsToRejoin() const override;
    // The name and key of every channel the player is a member of, for joining again at start.
    QList<std::pair<QByteArray, QByteArray>> MemberChannels() const;

    bool HasQueryWindow(const QByteArray& nick) override;
    bool CreateQueryWindow(const QByteArray& nick) override;
    void AddQueryLine(const QByteArray& nick, const QByteArray& line) override;
    void RenameQueryWindow(const QByteArray& oldNick, const QByteArray& newNick) override;
    int QueryWindowCount() const override;

    // The connection has ended: the channel windows say so and their member lists go grey.
    void MarkChannelsOffline();
    // The logs that windows opened from now on write to; none when null.
    void SetLogBook(ChatLogBook* book) { logs = book; }
    // Activates the query with nick, creating it when there is none.
    void OpenQuery(const QByteArray& nick);
    ChannelWindow* Channel(QByteArrayView name) const;
    QueryWindow* Query(const QByteArray& nick) const;
    // Where lines from others that name the player are filed; none: no mentions are looked for.
    void SetMentions(MentionList* list) { mentions = list; }
    // Where channel windows opened from now on add the landmarks others share, on a click.
    void SetLandmarkAdder(LandmarkOffers::Adder add) { landmarkAdder = std::move(add); }

private:
    // A line just shown in window's view that names the player is highlighted, marks the
    // window's tab and goes to the Mentions list.
    void CheckMention(QWidget* window, ChatTextView* view, const QByteArray& windowName,
                      const QByteArray& text, const QByteArray& line);
    QueryWindow* AddQuery(const QByteArray& nick, bool inFront);
    // Logs the view's lines under the window's current name and adds "Open &Log" to its menu.
    void AttachLog(ChatTextView* view, std::function<QByteArray()> name);

    ChatWindowServices services;
    QList<QPointer<ChannelWindow>> channels;
    QList<QPointer<QueryWindow>> queries;
    MentionList* mentions = nullptr;
    ChatLogBook* logs = nullptr;
    LandmarkOffers::Adder landmarkAdder;
};
