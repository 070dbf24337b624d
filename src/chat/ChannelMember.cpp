#include "chat/ChannelMember.h"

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

long long ParseDecimal(const QByteArray& text) {
    qsizetype i = 0;
    while (i < text.size() && (text[i] == ' ' || text[i] == '\t' || text[i] == '\r' || text[i] == '\n'))
        ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '-' || text[i] == '+'))
        negative = text[i++] == '-';
    long long value = 0;
    // Saturate rather than overflow on absurdly long digit runs.
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i)
        value = value > 1'000'000'000'000LL ? value : value * 10 + (text[i] - '0');
    return negative ? -value : value;
}
