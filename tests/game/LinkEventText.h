#pragma once
#include "game/LinkReader.h"

#include <QStringList>

// An event as one readable line, so that tests compare whole sequences at a glance.
inline QString LinkEventText(const LinkEvent& event) {
    switch (event.kind) {
    case LinkEvent::Kind::Greeting:
        return "greeting";
    case LinkEvent::Kind::ProcessId:
        return "pid " + QString::number(event.processId);
    case LinkEvent::Kind::Folder:
        return "folder " + event.text;
    case LinkEvent::Kind::Connected:
        return "connected";
    case LinkEvent::Kind::Disconnected:
        return "disconnected";
    case LinkEvent::Kind::Shard:
        return "shard " + event.text;
    case LinkEvent::Kind::Position:
        return QStringLiteral("pos %1 %2 %3 facet %4")
            .arg(event.position.x)
            .arg(event.position.y)
            .arg(event.position.z)
            .arg(event.facet);
    case LinkEvent::Kind::Closing:
        return "closing";
    }
    return {};
}

inline QStringList LinkEventTexts(const QList<LinkEvent>& events) {
    QStringList texts;
    for (const LinkEvent& event : events)
        texts << LinkEventText(event);
    return texts;
}
