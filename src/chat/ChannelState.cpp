#include "chat/ChannelState.h"
#include "chat/ChatServices.h"
#include "common/AppSettings.h"
#include "common/ColourMarks.h"
#include "common/ProfileStore.h"
#include "common/WireText.h"
#include "landmarks/LandmarkShare.h"
#include "net/Commands.h"
#include "net/ConnectionInfo.h"
#include "net/LineSender.h"
#include "net/MapWindows.h"
#include "net/QueryWindows.h"
#include <QDateTime>
#include <algorithm>

EventWords SplitEventWords(QByteArrayView text, int n, bool trimAll) {
    EventWords result;
    QByteArrayView rest = text;
    for (int i = 0; i < n; ++i) {
        const qsizetype space = rest.indexOf(' ');
        if (space < 0) {
            result.words.append(trimAll ? rest.trimmed() : rest);
            rest = {};
            break;
        }
        result.words.append(rest.first(space).trimmed());
        rest = rest.sliced(space + 1);
        ++result.count;
    }
    result.rest = rest;
    return result;
}

namespace {

// The pieces as one text, made with a single allocation.
QByteArray Joined(std::initializer_list<QByteArrayView> pieces) {
    qsizetype size = 0;
    for (const QByteArrayView piece : pieces)
        size += piece.size();
    QByteArray text;
    text.reserve(size);
    for (const QByteArrayView piece : pieces)
        text.append(piece);
    return text;
}

} // namespace

// Tried in this order; the first word that begins the event decides. Silent variants
// ("modei", "joini", "topici", "opi") match their plain word, and the one-letter message
// words come last so that longer words never reach them.
const ChannelState::EventWord ChannelState::eventWords[] = {
    {"openmap", &ChannelState::OnOpenMap}, {"/clear", &ChannelState::OnClear},
    {"refresh", &ChannelState::OnRefresh}, {"mode", &ChannelState::OnMode},
    {"join", &ChannelState::OnJoin},       {"part", &ChannelState::OnPart},
    {"quit", &ChannelState::OnQuit},       {"pos", &ChannelState::OnPos},
    {"kick", &ChannelState::OnKick},       {"nick", &ChannelState::OnNick},
    {"topic", &ChannelState::OnTopic},     {"attrib", &ChannelState::OnAttrib},
    {"op", &ChannelState::OnOp},           {"t", &ChannelState::OnMessage},
    {"a", &ChannelState::OnMessage},       {"o", &ChannelState::OnMessage},
    {"n", &ChannelState::OnMessage},
};

ChannelState::ChannelState(const QByteArray& name, const ChannelServices& services, QObject* parent)
    : QObject(parent), name(name), mapTitle('*' + (name.startsWith('#') ? name.mid(1) : name)),
      services(services), caption(name) {
    refreshTimer.setSingleShot(true);
    connect(&refreshTimer, &QTimer::timeout, this, &ChannelState::RequestChannelRefresh);
}

void ChannelState::HandleChannelEvent(QByteArrayView event) {
    if (mapPending) {
        mapPending = false;
        if (!(modes & ModePrivate)) {
            ++mapCounter;
            services.maps->OpenChannelMap(name);
            services.maps->ShowOverlay(MapTitle(), {});
        }
    }
    if (services.environment->DebugMode())
        Show(event.toByteArray());
    for (const EventWord& word : eventWords) {
        if (event.startsWith(word.word)) {
            (this->*word.handler)(event);
            return;
        }
    }
}

void ChannelState::RequestMap() {
    mapPending = true;
    HandleChannelEvent({});
}

void ChannelState::RequestChannelRefresh() {
    if (refreshTimer.isActive())
        return;
    if (lastRefresh.isValid() && lastRefresh.elapsed() < kRefreshIntervalMs) {
        refreshTimer.start(int(kRefreshIntervalMs - lastRefresh.elapsed()));
        return;
    }
    lastRefresh.start();
    services.sender->SendLine(Commands::Refresh(name));
}

void ChannelState::ForgetModes() {
    modes = 0;
    key.clear();
    limit = 0;
    topic.clear();
    UpdateChannelCaption();
}

void ChannelState::UpdateChannelCaption() {
    QByteArray text = name + ' ';
    if (modes) {
        text += "[+";
        static const std::pair<uint8_t, char> order[] = {
            {ModeModerated, 'm'}, {ModeInviteOnly, 'i'}, {ModeNoOutside, 'n'}, {ModeTopicOps, 't'},
            {ModeKeyed, 'k'},     {ModeLimit, 'l'},      {ModePrivate, 'p'},   {ModeSecret, 's'}};
        for (const auto& [bit, letter] : order)
            if (modes & bit)
                text += letter;
        if (modes & (ModeKeyed | ModeLimit))
            text += ' ';
        if (modes & ModeKeyed)
            text += key;
        if (modes & ModeLimit)
            text += ' ' + QByteArray::number(limit);
        text += ']';
    }
    if (topic.size() >= 2)
        text += " Topic: " + topic;
    caption = text;
    emit CaptionChanged(caption);
}

ChannelMember* ChannelState::FindMember(QByteArrayView nick) const {
    return memberIndex.FindExact(nick);
}

int ChannelState::FindMemberRow(QByteArrayView nick) const {
    const ChannelMember* member = memberIndex.FindTrimmed(nick);
    return list.FindRow(nick.toByteArray(), member ? MemberLabel(*member) : QByteArray());
}

bool ChannelState::OnMemberLeft(QByteArrayView nick) {
    ChannelMember* member = memberIndex.FindTrimmed(nick);
    if (!member)
        return false;
    member->mapState = 2;
    ScheduleFreeLeftMembers();
    services.maps->ShowOverlay(MapTitle(), {});
    return true;
}

bool ChannelState::OnMemberPosition(QByteArrayView nick, int x, int y, int z, int shard, int facet) {
    if (services.environment->DebugMode())
        Show("Rec: " + nick.toByteArray() + ' ' + QByteArray::number(x) + ' ' + QByteArray::number(y) + ' ' +
             QByteArray::number(z));
    ChannelMember* member = memberIndex.FindTrimmed(nick);
    if (!member)
        return false;
    for (size_t i = member->trail.size() - 1; i > 0; --i)
        member->trail[i] = member->trail[i - 1];
    member->trail[0] = member->position;
    // Positions are kept in 16 bits, taken modulo 65536 as signed values.
    member->position = {int16_t(uint16_t(x)), int16_t(uint16_t(y)), int16_t(uint16_t(z))};
    member->positionTime = QDateTime::currentMSecsSinceEpoch();
    member->facet = int16_t(uint16_t(facet));
    if (member->shard != int16_t(uint16_t(shard))) {
        member->shard = int16_t(uint16_t(shard));
        if (member->mapState == 0)
            member->mapState = 1;
    }
    return true;
}

bool ChannelState::OnMemberMarker(QByteArrayView nick, int x, int y, QByteArrayView text) {
    if (services.environment->DebugMode())
        Show(Joined({"Marker: ", nick, " ", QByteArray::number(x), " ", QByteArray::number(y), " ", text}));
    ChannelMember* member = memberIndex.FindTrimmed(nick);
    if (!member)
        return false;
    member->markerX = x;
    member->markerY = y;
    member->markerText = text.toByteArray();
    services.maps->ShowOverlay(MapTitle(), {}); // the mark shows at once
    return true;
}

void ChannelState::RemoveMember(const ChannelMember* member) {
    emit MemberRemoved(member);
    if (member == ownMember)
        ownMember = nullptr;
    memberIndex.Remove(member);
    std::erase_if(members, [member](const auto& record) { return record.get() == member; });
}

// Once per event-loop pass, so that a burst of parts costs one walk of the records, and the
// events of that pass (a refresh's silent joins) still find what the old records knew.
void ChannelState::ScheduleFreeLeftMembers() {
    if (freePending)
        return;
    freePending = true;
    QTimer::singleShot(0, this, &ChannelState::FreeLeftMembers);
}

void ChannelState::FreeLeftMembers() {
    freePending = false;
    std::vector<const ChannelMember*> left;
    for (const auto& member : members)
        if (member->mapState == 2)
            left.push_back(member.get());
    if (left.empty())
        return;
    for (const ChannelMember* member : left) {
        emit MemberRemoved(member);
        if (member == ownMember)
            ownMember = nullptr;
        memberIndex.Remove(member);
    }
    std::erase_if(members, [](const auto& record) { return record->mapState == 2; });
}

void ChannelState::SendChannelText(const QByteArray& text) {
    if (text.startsWith("/me"))
        services.sender->SendLine(Commands::ActMsg(name, text.mid(4)));
    else if (text.startsWith('/'))
        services.sender->SendLine(text);
    else
        services.sender->SendLine(Commands::Msg(name, text));
}

void ChannelState::Show(const QByteArray& line) {
    emit LineShown(line);
}

void ChannelState::ShowWithOverlay(const QByteArray& line) {
    emit LineShown(line);
    services.maps->ShowOverlay(MapTitle(), line);
}

bool ChannelState::IsOwnNick(QByteArrayView nick) const {
    return nick == services.connection->CurrentNick();
}

void ChannelState::NoteActivity(QByteArrayView nick) {
    if (ChannelMember* member = memberIndex.FindExact(nick))
        member->lastActive = ++activityCount;
}

QByteArrayList ChannelState::CompletionNicks() const {
    std::vector<const ChannelMember*> present;
    for (const auto& member : members)
        if (member->mapState != 2)
            present.push_back(member.get());
    std::sort(present.begin(), present.end(), [](const ChannelMember* a, const ChannelMember* b) {
        if (a->isMe != b->isMe)
            return b->isMe;
        if (a->lastActive != b->lastActive)
            return a->lastActive > b->lastActive;
        return qstricmp(a->nick.constData(), b->nick.constData()) < 0;
    });
    QByteArrayList nicks;
    for (const ChannelMember* member : present)
        if (!nicks.contains(member->nick))
            nicks.append(member->nick);
    return nicks;
}

bool ChannelState::RemovePresentMember(QByteArrayView nick) {
    const int row = FindMemberRow(nick);
    if (!OnMemberLeft(nick)) {
        RequestChannelRefresh();
        return false;
    }
    if (row < 0) {
        RequestChannelRefresh();
        return false;
    }
    list.RemoveRow(row);
    return true;
}

bool ChannelState::RelabelRow(QByteArrayView rowNick, const QByteArray& oldLabel,
                              const ChannelMember& member) {
    const int row = list.FindRow(rowNick.toByteArray(), oldLabel);
    if (row < 0) {
        RequestChannelRefresh();
        return false;
    }
    list.SetLabel(row, MemberLabel(member));
    list.ScheduleSort();
    return true;
}

void ChannelState::OnOpenMap(QByteArrayView) {
    RequestMap();
}

void ChannelState::OnClear(QByteArrayView) {
    emit TextCleared();
}

void ChannelState::OnRefresh(QByteArrayView) {
    // The server follows with silent joins that rebuild the list.
    ClearMembers();
}

void ChannelState::ClearMembers() {
    for (const auto& member : members)
        member->mapState = 2;
    ScheduleFreeLeftMembers();
    list.Clear();
    services.maps->ShowOverlay(MapTitle(), {});
}

void ChannelState::OnMode(QByteArrayView event) {
    const QByteArray text = event.toByteArray() + ' ';
    const EventWords w = SplitEventWords(text, 10, true);
    if (w.count < 2) {
        Show("Client Error: Illegal Mode received");
        return;
    }
    bool adding = false;
    QByteArray shownModes, shownArgs;
    int argument = 3;
    auto setBit = [this, &adding](uint8_t bit) { modes = adding ? (modes | bit) : (modes & ~bit); };
    for (const char letter : w.Word(2)) {
        switch (letter) {
        case '+':
        case '-':
            adding = letter == '+';
            shownModes += letter;
            break;
        case 'o':
        case 'v':
        case 'w': {
            const QByteArrayView nick = w.Word(argument++);
            ChannelMember* member = FindMember(nick);
            if (!member) {
                RequestChannelRefresh();
                break;
            }
            const QByteArray oldLabel = MemberLabel(*member);
            (letter == 'o' ? member->op : letter == 'v' ? member->voice : member->war) = adding;
            if (!RelabelRow(nick, oldLabel, *member))
                break;
            shownModes += letter;
            shownArgs += ' ';
            shownArgs += nick;
            break;
        }
        case 'k':
            shownModes += letter;
            if (adding) {
                key = w.Word(argument++).toByteArray();
                shownArgs += ' ' + key;
                setBit(ModeKeyed);
                if (key.isEmpty())
                    modes &= ~ModeKeyed;
            } else {
                modes &= ~ModeKeyed;
                key.clear();
            }
            break;
        case 'l':
            shownModes += letter;
            if (adding) {
                const QByteArrayView number = w.Word(argument++);
                shownArgs += ' ';
                shownArgs += number;
                limit = uint32_t(ParseDecimal(number));
                setBit(ModeLimit);
                if (limit == 0)
                    modes &= ~ModeLimit;
            } else {
                modes &= ~ModeLimit;
                limit = 0;
            }
            break;
        case 's':
        case 't':
        case 'n':
        case 'i':
        case 'm':
        case 'p': {
            shownModes += letter;
            static const QByteArray letters = "stnimp";
            static const uint8_t bits[] = {ModeSecret,     ModeTopicOps,  ModeNoOutside,
                                           ModeInviteOnly, ModeModerated, ModePrivate};
            setBit(bits[letters.indexOf(letter)]);
            if (letter == 'p' && adding)
                services.maps->CloseChannelMaps(name);
            break;
        }
        default: // "b" and unknown letters
            break;
        }
    }
    if (!event.startsWith("modei"))
        Show(Joined({Colour(8), "MODE: ", Colour(1), w.Word(1), " sets mode ", shownModes, " ", shownArgs}));
    UpdateChannelCaption();
}

void ChannelState::OnJoin(QByteArrayView event) {
    const EventWords w = SplitEventWords(event, 3);
    if (w.count < 1) {
        Show("Ghost tried to join channel");
        return;
    }
    auto member = std::make_unique<ChannelMember>();
    member->nick = w.Word(1).toByteArray();
    member->description = w.Word(2).toByteArray();
    member->isMe = member->tracked = member->mapFlag2 = IsOwnNick(member->nick);
    if (member->isMe) {
        services.environment->ForcePositionReport();
        ownMember = member.get();
        const QString fg = services.profile->GetString("Maps", "PlayerFGColor");
        const QString bg = services.profile->GetString("Maps", "PlayerBGColor");
        const QString font = services.profile->GetString("Maps", "PlayerFont");
        if (!fg.isEmpty())
            member->foreground = uint32_t(ParseDecimal(fg.toLatin1()));
        if (!bg.isEmpty())
            member->shadow = uint32_t(ParseDecimal(bg.toLatin1()));
        if (!font.isEmpty())
            member->fontName = font.toUtf8();
        services.sender->SendLine(
            Commands::Attrib(name, member->foreground, member->shadow, member->fontName));
    }
    // A silent join (the list being filled again) keeps what the member's last record knew.
    const bool silent = event.startsWith("joini");
    const ChannelMember* earlier = memberIndex.FindExact(member->nick);
    member->lastActive = silent ? (earlier ? earlier->lastActive : 0) : ++activityCount;
    list.AppendRow(member->nick);
    list.ScheduleSort();
    const QByteArray shown = Colour(13) + Colour(13) + "JOIN: " + Colour(3) + ' ' + member->nick + " [" +
                             member->description + "] has joined " + name;
    memberIndex.Add(member.get());
    members.push_back(std::move(member));
    if (!silent && !services.settings->HideJoinsPartsQuits)
        ShowWithOverlay(shown);
}

void ChannelState::OnPart(QByteArrayView event) {
    const EventWords w = SplitEventWords(event.chopped(1), 3);
    if (w.count < 1) {
        Show("Invalid part Received");
        return;
    }
    if (!RemovePresentMember(w.Word(1)))
        return;
    list.ScheduleSort();
    if (!services.settings->HideJoinsPartsQuits)
        ShowWithOverlay(Joined({Colour(13), "PART:", Colour(3), " ", w.Word(1), " has left ", name}));
}

void ChannelState::OnQuit(QByteArrayView event) {
    const EventWords w = SplitEventWords(event.chopped(1), 2);
    if (w.count < 1) {
        Show("Invalid quit Received");
        return;
    }
    if (!RemovePresentMember(w.Word(1)))
        return;
    if (!services.settings->HideJoinsPartsQuits)
        ShowWithOverlay(
            Joined({Colour(1), "QUIT: ", w.Word(1), " has quit Corvane (", w.rest.trimmed(), ")"}));
}

void ChannelState::OnPos(QByteArrayView event) {
    // "pos NICK X Y Z SHARD [FACET]": no facet is Felucca.
    const EventWords w = SplitEventWords(event.chopped(1), 7, true);
    if (w.count < 2)
        return;
    auto number = [&w](int i) { return int(ParseDecimal(w.Word(i))); };
    if (!OnMemberPosition(w.Word(1), number(2), number(3), number(4), number(5), number(6))) {
        RequestChannelRefresh();
        return;
    }
    services.maps->ShowOverlay(MapTitle(), {});
}

void ChannelState::OnKick(QByteArrayView event) {
    const EventWords w = SplitEventWords(event.chopped(1), 3);
    if (w.count < 1)
        return;
    if (!RemovePresentMember(w.Word(1)))
        return;
    ShowWithOverlay(Joined({Colour(5), "NOTE: ", w.Word(1), " has been kicked from ", name, " by ", w.Word(2),
                            "(", w.rest.trimmed(), ")"}));
    list.ScheduleSort();
}

void ChannelState::OnNick(QByteArrayView event) {
    const EventWords w = SplitEventWords(event.chopped(1), 3);
    if (w.count < 2) {
        Show("Invalid Nick Change Received");
        return;
    }
    const QByteArray oldNick = w.Word(1).toByteArray(), newNick = w.Word(2).toByteArray();
    ChannelMember* member = FindMember(oldNick);
    if (!member) {
        RequestChannelRefresh();
        return;
    }
    const int row = list.FindRow(oldNick, MemberLabel(*member));
    memberIndex.Rename(member, newNick);
    if (row < 0) {
        RequestChannelRefresh();
        return;
    }
    services.queries->RenameQueryWindow(oldNick, newNick);
    list.SetLabel(row, MemberLabel(*member));
    list.ScheduleSort(); // the new label may belong elsewhere in the order
    ShowWithOverlay(Colour(3) + "NOTE: " + oldNick + " is now known as " + newNick);
}

void ChannelState::OnTopic(QByteArrayView event) {
    const EventWords w = SplitEventWords(event.chopped(1), 2);
    if (w.count < 1) {
        Show("Invalid topic Received");
        return;
    }
    topic = w.rest.trimmed().toByteArray();
    UpdateChannelCaption();
    if (!event.startsWith("topici"))
        ShowWithOverlay(Joined({Colour(8), "NOTE:", w.Word(1), " sets Topic:", topic}));
}

void ChannelState::OnAttrib(QByteArrayView event) {
    const EventWords w = SplitEventWords(event.chopped(1), 4);
    if (w.count < 3) {
        Show("Invalid attrib Received");
        return;
    }
    ChannelMember* member = FindMember(w.Word(1));
    if (!member) {
        RequestChannelRefresh();
        return;
    }
    member->foreground = uint32_t(ParseDecimal(w.Word(2)));
    member->shadow = uint32_t(ParseDecimal(w.Word(3)));
    member->fontName = w.rest.trimmed().toByteArray();
}

void ChannelState::OnOp(QByteArrayView event) {
    const EventWords w = SplitEventWords(event.chopped(1), 3);
    if (w.count < 2) {
        Show("Invalid Op Received");
        return;
    }
    ChannelMember* member = FindMember(w.Word(1));
    if (!member) {
        RequestChannelRefresh();
        return;
    }
    const QByteArray oldLabel = MemberLabel(*member);
    member->op = true;
    if (!RelabelRow(w.Word(1), oldLabel, *member))
        return;
    if (!event.startsWith("opi"))
        Show(Joined({Colour(3), "NOTE: ", w.Word(2), " sets mode +o ", w.Word(1)}));
}

void ChannelState::OnMessage(QByteArrayView event) {
    // Every event ends with a space and the carriage return, which are not part of the text.
    const qsizetype senderStart = event.indexOf(' ') + 1;
    const QByteArrayView rest = senderStart > 0 ? event.sliced(senderStart) : QByteArrayView();
    const qsizetype senderEnd = rest.indexOf(' ');
    const QByteArrayView sender = senderEnd < 0 ? rest : rest.first(senderEnd);
    const qsizetype textStart = senderStart + senderEnd + 1;
    const qsizetype textEnd = event.size() - 2;
    const QByteArrayView text = senderEnd >= 0 && textEnd > textStart
                                    ? event.sliced(textStart, textEnd - textStart)
                                    : QByteArrayView();

    // Quick marks are not talk.
    if (event.at(0) != 'a' || !rest.contains("MARK:"))
        NoteActivity(sender);
    QByteArray shown;
    switch (event.at(0)) {
    case 't':
        if (services.settings->HideNickname && IsOwnNick(sender))
            shown = Joined({"> ", text});
        else
            shown = Joined({"<", sender, "> ", text});
        break;
    case 'a':
        if (rest.contains("MARK:")) {
            const EventWords w = SplitEventWords(rest.chopped(1), 4);
            if (!OnMemberMarker(w.Word(0), int(ParseDecimal(w.Word(2))), int(ParseDecimal(w.Word(3))),
                                w.rest))
                RequestChannelRefresh();
            return;
        }
        shown = Joined({Colour(8), "ACT:", Colour(2), " ", sender, " ", text});
        break;
    case 'o':
        shown = Joined({Colour(1), "OUT: <", sender, "> ", text});
        break;
    default:
        shown = Joined({Colour(8), "NOTICE: ", sender, " ", text});
        break;
    }
    ShowWithOverlay(shown);
    emit MessageShown(sender.toByteArray(), text.toByteArray(), shown);
    if (event.at(0) == 'a' && !IsOwnNick(sender))
        if (const std::optional<Landmark> shared = ParseLandmarkShare(text))
            emit LandmarkShared(sender.toByteArray(), *shared);
}
