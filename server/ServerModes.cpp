#include "Channel.h"
#include "Protocol.h"
#include "Server.h"
#include "Session.h"

// Clients read at most seven arguments from one mode event.
static constexpr qsizetype kMaxModeArguments = 7;

namespace {

// The mode event as it is built: letters with their signs, and the arguments in the order in
// which clients consume them. Clients do not consume ban arguments, so those go last.
struct ModeChange {
    QByteArray letters;
    char sign = 0;
    QList<QByteArray> arguments;
    QList<QByteArray> banArguments;

    void Add(bool adding, char letter) {
        const char wanted = adding ? '+' : '-';
        if (sign != wanted)
            letters.append(wanted);
        sign = wanted;
        letters.append(letter);
    }
    qsizetype ArgumentCount() const { return arguments.size() + banArguments.size(); }
};

} // namespace

void Server::CmdMode(Session& session, const QByteArray& args) {
    QByteArray rest;
    const QByteArray name = TakeWord(args, &rest);
    const QByteArray modes = TakeWord(rest, &rest);
    QList<QByteArray> parameters = rest.split(' ');
    parameters.removeAll(QByteArray());
    Channel* channel = OperatorChannel(session, name);
    if (!channel)
        return;
    ModeChange change;
    bool adding = true;
    qsizetype next = 0;
    auto takeParameter = [&]() -> std::optional<QByteArray> {
        if (next >= parameters.size())
            return std::nullopt;
        return parameters.at(next++);
    };
    for (char letter : modes) {
        if (change.ArgumentCount() >= kMaxModeArguments) {
            Error(session, "Too many mode changes in one command");
            break;
        }
        switch (letter) {
        case '+':
        case '-':
            adding = letter == '+';
            break;
        case 'o':
        case 'v':
        case 'w': {
            const std::optional<QByteArray> nick = takeParameter();
            Member* target = nick ? channel->FindNick(*nick) : nullptr;
            if (!target) {
                Error(session, "Mode " + QByteArray(1, letter) + " needs a member of " + name);
                break;
            }
            (letter == 'o' ? target->op : letter == 'v' ? target->voice : target->war) = adding;
            change.Add(adding, letter);
            change.arguments.append(*nick);
            break;
        }
        case 'k':
            if (adding) {
                const std::optional<QByteArray> key = takeParameter();
                if (!key)
                    break;
                channel->key = CleanText(*key, 30);
                change.arguments.append(channel->key);
            } else {
                channel->key.clear();
            }
            channel->Set('k', !channel->key.isEmpty());
            change.Add(adding, 'k');
            break;
        case 'l':
            if (adding) {
                const std::optional<QByteArray> limit = takeParameter();
                const std::optional<qint32> value = limit ? ParseNumber(*limit) : std::nullopt;
                if (!value || *value < 0) {
                    Error(session, "Mode l needs a member count");
                    break;
                }
                channel->limit = quint32(*value);
                change.arguments.append(QByteArray::number(*value));
            } else {
                channel->limit = 0;
            }
            channel->Set('l', channel->limit != 0);
            change.Add(adding, 'l');
            break;
        case 'b': {
            const std::optional<QByteArray> nick = takeParameter();
            if (!nick || !IsValidNick(*nick))
                break;
            if (adding)
                channel->bans.insert(*nick);
            else
                channel->bans.remove(*nick);
            change.Add(adding, 'b');
            change.banArguments.append(*nick);
            break;
        }
        case 's':
        case 't':
        case 'n':
        case 'i':
        case 'm':
        case 'p':
            channel->Set(letter, adding);
            change.Add(adding, letter);
            break;
        default:
            Error(session, "Unknown mode " + CleanText(QByteArrayView(&letter, 1), 1));
        }
    }
    if (change.letters.isEmpty())
        return;
    QList<QByteArrayView> words = {"mode", session.account.nick, change.letters};
    for (const QByteArray& argument : std::as_const(change.arguments))
        words.append(argument);
    for (const QByteArray& argument : std::as_const(change.banArguments))
        words.append(argument);
    Broadcast(*channel, ChannelEvent(name, words));
}
