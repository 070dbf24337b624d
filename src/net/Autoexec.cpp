#include "net/Autoexec.h"

#include "app/ProfileStore.h"
#include "net/LineSender.h"

#include <QFile>

void RunAutoexec(ProfileStore& profile, LineSender& sender) {
    QString name = profile.GetString(QStringLiteral("Misc"), QStringLiteral("AutoExecFile"));
    if (name.isEmpty()) {
        name = QStringLiteral("autoexec.vtr");
        profile.WriteString(QStringLiteral("Misc"), QStringLiteral("AutoExecFile"), name);
    }
    QFile file(name);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return;
    // Pieces of at most 79 characters: a longer line leaves in several sends.
    while (!file.atEnd()) {
        const QByteArray piece = file.readLine(80);
        if (piece.isEmpty())
            break;
        sender.SendLine(piece);
    }
}
