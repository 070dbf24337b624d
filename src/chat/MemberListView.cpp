#include "chat/MemberListView.h"
#include "chat/ChannelState.h"
#include "chat/ChatServices.h"
#include "chat/MemberCommands.h"
#include "common/ChildWindowHost.h"
#include "common/DialogWidth.h"
#include "common/WireText.h"
#include "net/Commands.h"
#include "net/ConsoleSink.h"
#include "net/LineSender.h"
#include <QContextMenuEvent>
#include <QInputDialog>
#include <QMenu>

MemberListView::MemberListView(ChannelState& channel, ChildWindowHost& host, ConsoleSink& console,
                               MemberActionHandlers& actions, QueryOpener openQuery, QWidget* parent)
    : QListView(parent), channel(channel), host(host), console(console), actions(actions),
      openQuery(std::move(openQuery)), menu(new QMenu(this)) {
    setModel(channel.MemberList());
    setSelectionMode(QAbstractItemView::ExtendedSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setUniformItemSizes(true);
    setMouseTracking(true);
    setFrameShape(QFrame::Box);
    connect(this, &QListView::entered, this, &MemberListView::ShowStatus);
    connect(this, &QListView::doubleClicked, this, [this](const QModelIndex& index) {
        this->openQuery(StripMemberLabel(index.data(MemberListModel::LabelRole).toByteArray()));
    });
    askKick = [this](const QByteArrayList& nicks) -> std::optional<QByteArray> {
        QInputDialog dialog(this);
        dialog.setWindowTitle(tr("Confirm Kick of User(s)"));
        dialog.setLabelText(tr("&Kick Message for %1:").arg(DecodeWireText(nicks.join(", "))));
        WidenForTitle(&dialog);
        return dialog.exec() == QDialog::Accepted ? std::optional(dialog.textValue().toUtf8()) : std::nullopt;
    };
    BuildMenu();
}

void MemberListView::BuildMenu() {
    auto add = [](QMenu* to, const QString& text, const QString& tip, auto slot, QObject* receiver) {
        QAction* action = to->addAction(text, receiver, slot);
        action->setStatusTip(tip);
        return action;
    };
    add(
        menu, tr("&Whois"), tr("Tell me more about this Person"), [this] { Whois(); }, this);
    add(
        menu, tr("&Query... (Chat)"), tr("Opens up a private message window with this person (aka Query)"),
        [this] { Query(); }, this);
    add(
        menu, tr("&Follow on Map"), tr("Opens this channel's map and keeps this person in its middle"),
        [this] { FollowOnMap(); }, this);
    QMenu* user = menu->addMenu(tr("&User"));
    add(
        user, tr("&Ignore / Unignore User"), tr("Anything from this User will be ignored"), [] {}, this)
        ->setEnabled(false);
    add(
        user, tr("&Add to user list (Regd Channels Only)"),
        tr("The user will be added to the channel user list with the current mode.  If the user is already "
           "on "
           "the list, you must use channel registration."),
        [this] { AddToUserList(); }, this);
    add(
        user, tr("Remote&ly Control User..."),
        tr("Allows you to remotely control a user IF you have the correct password for it."),
        [this] { RemoteControl(); }, this);
    add(
        user, tr("Client Version Inf&o"), tr("Shows the version of the Client being used by this user."),
        [this] { Version(); }, this);
    add(
        user, tr("&Goto Location"), tr("Goto this location (god client or high level on emulator required)"),
        [this] { Goto(); }, this);
    QMenu* control = menu->addMenu(tr("&Control"));
    const struct {
        const char* text;
        const char* tip;
        char sign, letter;
    } batches[] = {
        {"Give &Voice",
         "If you are a channel operator you may give this user +v status to talk in a moderated channel", '+',
         'v'},
        {"Give War", "Give Warmap Control Ability to this user", '+', 'w'},
        {"Give &Ops", "Gives Channel Operator Status to this user", '+', 'o'},
        {"Take Vo&ice", "Remove Voice in moderated Channels", '-', 'v'},
        {"Remove Wa&r", "Removes War Map Capability", '-', 'w'},
        {"&Take Ops", "Remove Operator Status", '-', 'o'},
    };
    for (const auto& batch : batches)
        add(
            control, tr(batch.text), tr(batch.tip), [this, batch] { ModeBatch(batch.sign, batch.letter); },
            this);
    add(
        control, tr("&Ban User (Regd Only)"), tr("Do not allow this user to enter this channel again"),
        [this] { Ban(); }, this);
    add(
        control, tr("&Kick"), tr("Forcefully removes a user from the channel"), [this] { Kick(); }, this);
    add(
        control, tr("Ban Ki&ck (Regd Only)"), tr("Bans then kicks a user for a final goodbye"),
        [this] { BanKick(); }, this);
    add(
        menu, tr("&Ping"), tr("Check Latency to another User"), [this] { Ping(); }, this);
    add(
        menu, tr("Get &Email"), tr("Find out this user's Email Address (They will know if you request this)"),
        [this] { GetEmail(); }, this);
    // Menu prompts go to the main status bar, as the frame's own menus do.
    connect(menu, &QMenu::hovered, this,
            [this](QAction* action) { host.SetStatusText(action->statusTip()); });
}

QByteArrayList MemberListView::SelectedNicks() const {
    QModelIndexList rows = selectionModel()->selectedRows();
    std::sort(rows.begin(), rows.end(),
              [](const QModelIndex& a, const QModelIndex& b) { return a.row() < b.row(); });
    QByteArrayList nicks;
    for (const QModelIndex& index : rows)
        nicks.append(StripMemberLabel(index.data(MemberListModel::LabelRole).toByteArray()));
    return nicks;
}

void MemberListView::ShowStatus(const QModelIndex& index) {
    const ChannelMember* member =
        channel.FindMember(StripMemberLabel(index.data(MemberListModel::LabelRole).toByteArray()));
    if (!member)
        return;
    const QByteArray shard = channel.Services().environment->ShardName(member->shard);
    host.SetStatusText(DecodeWireText(MemberStatusText(*member, shard, channel.Modes() & ModePrivate)));
}

void MemberListView::DebugEcho(const char* what) {
    if (!channel.Services().environment->DebugMode())
        return;
    console.ConsoleMessage(what + QByteArray::number(selectionModel()->selectedRows().size()), 0);
    const MemberListModel& list = *channel.MemberList();
    for (int row = 0; row < list.rowCount(); ++row)
        if (!selectionModel()->isRowSelected(row))
            console.ConsoleMessage(list.Label(row), 0);
}

void MemberListView::SendEach(const std::function<QByteArray(const QByteArray& nick)>& command) {
    for (const QByteArray& nick : SelectedNicks())
        channel.Services().sender->SendLine(command(nick));
}

void MemberListView::Whois() {
    DebugEcho("Attempted Whois: ");
    for (const QByteArray& nick : SelectedNicks())
        channel.Services().sender->SendLineFrom(Commands::Whois(nick), channel.Name());
}

void MemberListView::Query() {
    DebugEcho("Attempted Query: ");
    for (const QByteArray& nick : SelectedNicks())
        openQuery(nick);
}

void MemberListView::AddToUserList() {
    SendEach([this](const QByteArray& nick) { return Commands::AddUser(channel.Name(), nick); });
}

void MemberListView::RemoteControl() {
    for (const QByteArray& nick : SelectedNicks())
        actions.OpenRemoteControl(nick);
}

void MemberListView::Version() {
    SendEach(Commands::Version);
}

void MemberListView::Goto() {
    for (const QByteArray& nick : SelectedNicks())
        if (const ChannelMember* member = channel.FindMember(nick))
            actions.GotoLocation(member->position.x, member->position.y);
}

void MemberListView::FollowOnMap() {
    const QByteArrayList nicks = SelectedNicks();
    if (!nicks.isEmpty())
        actions.FollowOnMap(channel.Name(), nicks.front());
}

void MemberListView::ModeBatch(char sign, char letter) {
    for (const QByteArray& line : ModeBatchLines(channel.Name(), sign, letter, SelectedNicks()))
        channel.Services().sender->SendLine(line);
}

void MemberListView::Ban() {
    for (const QByteArray& nick : SelectedNicks())
        for (const QByteArray& line : BanLines(channel.Name(), nick))
            channel.Services().sender->SendLine(line);
}

void MemberListView::Kick() {
    Kick(false);
}

void MemberListView::BanKick() {
    Kick(true);
}

void MemberListView::Kick(bool ban) {
    // Read the selection before the dialog: lines arriving meanwhile may reorder the rows.
    const QByteArrayList nicks = SelectedNicks();
    if (nicks.isEmpty())
        return;
    const std::optional<QByteArray> message = askKick(nicks);
    if (!message)
        return;
    for (const QByteArray& nick : nicks) {
        if (ban)
            for (const QByteArray& line : BanLines(channel.Name(), nick))
                channel.Services().sender->SendLine(line);
        channel.Services().sender->SendLine(KickLine(channel.Name(), nick, *message));
    }
}

void MemberListView::Ping() {
    DebugEcho("Attempted Whois: ");
    SendEach(Commands::Ping);
}

void MemberListView::GetEmail() {
    DebugEcho("Attempted Whois: ");
    SendEach(Commands::GetEmail);
}

void MemberListView::contextMenuEvent(QContextMenuEvent* event) {
    const QPoint at = event->reason() == QContextMenuEvent::Mouse ? event->globalPos() + QPoint(5, 5)
                                                                  : viewport()->mapToGlobal(QPoint(5, 5));
    menu->exec(at);
}

void MemberListView::keyPressEvent(QKeyEvent* event) {
    // Shift+F10 opens the menu like the context-menu key.
    if (event->key() == Qt::Key_F10 && event->modifiers() == Qt::ShiftModifier) {
        menu->exec(viewport()->mapToGlobal(QPoint(5, 5)));
        return;
    }
    QListView::keyPressEvent(event);
}
