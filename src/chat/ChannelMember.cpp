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
