#include "chat/ChannelMember.h"
#include <algorithm>

QByteArray MemberLabel(const ChannelMember& member) {
    QByteArray label;
    if (member.op)
        label += '@';
    label += member.nick;
    if (member.voice)
        label += '+';
    if (member.war)
        label += '*';
    return label;
}

QByteArrayView StrippedLabelView(QByteArrayView label) {
    if (label.contains('@'))
        label = label.sliced(1);
    for (int i = 0; i < 2; ++i)
        if (label.contains('*') || label.contains('+'))
            label.chop(1);
    return label;
}

QByteArray StripMemberLabel(const QByteArray& label) {
    return StrippedLabelView(label).toByteArray();
}

void MemberIndex::Add(ChannelMember* member) {
    byNick[member->nick.trimmed()].push_back({nextOrder++, member});
}

std::optional<MemberIndex::Entry> MemberIndex::Take(const ChannelMember* member) {
    const auto old = byNick.find(member->nick.trimmed());
    if (old == byNick.end())
        return std::nullopt;
    std::vector<Entry>& from = old.value();
    const auto it =
        std::find_if(from.begin(), from.end(), [member](const Entry& e) { return e.member == member; });
    if (it == from.end())
        return std::nullopt;
    const Entry entry = *it;
    from.erase(it);
    if (from.empty())
        byNick.erase(old);
    return entry;
}

void MemberIndex::Remove(const ChannelMember* member) {
    Take(member);
}

void MemberIndex::Rename(ChannelMember* member, const QByteArray& newNick) {
    const std::optional<Entry> taken = Take(member);
    if (!taken)
        return;
    const Entry entry = *taken;
    member->nick = newNick;
    std::vector<Entry>& to = byNick[newNick.trimmed()];
    const auto place = std::upper_bound(to.begin(), to.end(), entry.order,
                                        [](uint64_t order, const Entry& e) { return order < e.order; });
    to.insert(place, entry);
}

const std::vector<MemberIndex::Entry>* MemberIndex::Bucket(QByteArrayView nick) const {
    // Every event looks a member up: the key views the nick instead of copying it, which is
    // sound because the hash only compares it.
    const QByteArrayView trimmed = nick.trimmed();
    const auto bucket = byNick.constFind(QByteArray::fromRawData(trimmed.data(), trimmed.size()));
    return bucket == byNick.cend() ? nullptr : &*bucket;
}

ChannelMember* MemberIndex::FindExact(QByteArrayView nick) const {
    const std::vector<Entry>* bucket = Bucket(nick);
    if (!bucket)
        return nullptr;
    for (auto it = bucket->rbegin(); it != bucket->rend(); ++it)
        if (it->member->nick == nick)
            return it->member;
    return nullptr;
}

ChannelMember* MemberIndex::FindTrimmed(QByteArrayView nick) const {
    const std::vector<Entry>* bucket = Bucket(nick);
    return bucket ? bucket->back().member : nullptr;
}
