#pragma once
#include <QByteArrayList>
#include <QListView>
#include <functional>
#include <optional>

class ChannelState;
class ChildWindowHost;
class ConsoleSink;
class MemberActionHandlers;

// The user list beside the channel text: one label per member, details of the member under
// the mouse in the status bar, a double click opens a query, and the context menu carries
// the member and operator commands. Every command acts on the selected rows in row order.
class MemberListView : public QListView {
    Q_OBJECT
public:
    using QueryOpener = std::function<void(const QByteArray& nick)>;
    // Asks for the message to kick the nicks with; nullopt when cancelled.
    using KickAsker = std::function<std::optional<QByteArray>(const QByteArrayList& nicks)>;

    MemberListView(ChannelState& channel, ChildWindowHost& host, ConsoleSink& console,
                   MemberActionHandlers& actions, QueryOpener openQuery, QWidget* parent = nullptr);

    void SetKickAsker(KickAsker asker) { askKick = std::move(asker); }
    QByteArrayList SelectedNicks() const;
    QMenu* ContextMenu() const { return menu; }

    void Whois();
    void Query();
    void AddToUserList();
    void RemoteControl();
    void Version();
    void Goto();
    // The channel's map follows the first selected member.
    void FollowOnMap();
    void ModeBatch(char sign, char letter);
    void Ban();
    void Kick();
    void BanKick();
    void Ping();
    void GetEmail();

protected:
    void contextMenuEvent(QContextMenuEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void BuildMenu();
    void ShowStatus(const QModelIndex& index);
    // In Debug Mode, what a command acts on and the rows it leaves out go to the console.
    void DebugEcho(const char* what);
    void SendEach(const std::function<QByteArray(const QByteArray& nick)>& command);
    void Kick(bool ban);

    ChannelState& channel;
    ChildWindowHost& host;
    ConsoleSink& console;
    MemberActionHandlers& actions;
    QueryOpener openQuery;
    KickAsker askKick;
    QMenu* menu;
};
