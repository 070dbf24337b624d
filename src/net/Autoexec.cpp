#include "net/Autoexec.h"

#include "common/AppSettings.h"
#include "net/LineSender.h"

#include <QFile>

void RunAutoexec(ProfileStore& profile, LineSender& sender) {
    QFile file(kAutoExecFile.Path(profile));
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
