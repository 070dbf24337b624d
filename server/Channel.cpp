#include "Channel.h"

#include "Session.h"

Member* Channel::Find(const Session* session) {
    for (Member& member : members) {
        if (member.session == session)
            return &member;
    }
    return nullptr;
}

Member* Channel::FindNick(const QByteArray& nick) {
    for (Member& member : members) {
        if (member.session->account.nick == nick)
            return &member;
    }
    return nullptr;
}

void Channel::Set(char letter, bool on) {
    if (on && !flags.contains(letter))
        flags.append(letter);
    else if (!on)
        flags.replace(QByteArray(1, letter), QByteArray());
}

QByteArray Channel::ModeText() const {
    if (flags.isEmpty())
        return {};
    QByteArray letters = "+";
    QByteArray arguments;
    for (char letter : flags) {
        letters.append(letter);
        if (letter == 'k')
            arguments += ' ' + key;
        else if (letter == 'l')
            arguments += ' ' + QByteArray::number(limit);
    }
    return letters + arguments;
}
