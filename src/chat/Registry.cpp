#include "chat/Registry.h"
#include "chat/ChannelState.h"

RegistryReply ApplyRegistryLine(RegistryInfo& info, const QByteArray& line) {
    const EventWords w = SplitEventWords(line, 1);
    const EventWords two = SplitEventWords(line, 2);
    if (line.startsWith("creator"))
        info.creator = two.Word(1).toByteArray();
    else if (line.startsWith("date"))
        info.createdAt = w.rest.toByteArray();
    else if (line.startsWith("description"))
        info.description = w.rest.toByteArray();
    else if (line.startsWith("botname"))
        info.botName = two.Word(1).toByteArray();
    else if (line.startsWith("updatedby"))
        info.updatedBy = two.Word(1).toByteArray();
    else if (line.startsWith("user")) {
        const EventWords user = SplitEventWords(line, 4);
        info.users.append({user.Word(1).toByteArray(), user.Word(2).toByteArray(), user.Word(3).toByteArray(),
                           user.rest.chopped(user.rest.isEmpty() ? 0 : 1).toByteArray()});
    } else if (line.startsWith("updatedat"))
        info.updatedAt = w.rest.toByteArray();
    else if (line.startsWith("end"))
        return RegistryReply::End;
    else if (line.startsWith("notop"))
        return RegistryReply::NotOp;
    else if (line.startsWith("unreg"))
        return RegistryReply::Unregistered;
    else if (line.startsWith("nonop"))
        return RegistryReply::NonOp;
    else
        return RegistryReply::Unknown;
    return RegistryReply::Stored;
}

QByteArray RegisteredModes::Text() const {
    return QByteArray("+") + (war ? "w" : "") + (op ? "o" : "") + (voice ? "v" : "") + (ban ? "b" : "");
}

RegisteredModes RegisteredModes::FromText(const QByteArray& text) {
    return {text.contains('o'), text.contains('v'), text.contains('w'), text.contains('b')};
}
