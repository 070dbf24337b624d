#include "net/Autoexec.h"

#include "common/AppSettings.h"
#include "common/OwnerOnly.h"
#include "common/WireText.h"
#include "net/LineSender.h"

#include <QFile>
#include <QRegularExpression>
#include <QSaveFile>

namespace {

// The channel a "/join" line names, lower-cased; empty for any other line.
QByteArray JoinedChannel(QByteArrayView line) {
    const QList<QByteArray> words = line.trimmed().toByteArray().simplified().split(' ');
    if (words.size() < 2 || words[0].toLower() != "/join")
        return {};
    return words[1].toLower();
}

} // namespace

void RunAutoexec(ProfileStore& profile, LineSender& sender, const QSet<QByteArray>& joined) {
    QFile file(kAutoExecFile.Path(profile));
    if (file.open(QIODevice::ReadOnly | QIODevice::Text))
        SendAutoexecScript(file, sender, joined);
}

void SendAutoexecScript(QIODevice& script, LineSender& sender, const QSet<QByteArray>& joined) {
    QByteArray piece(kAutoexecPiece + 1, Qt::Uninitialized);
    bool lineStart = true;
    bool skipping = false;
    for (;;) {
        // Room for the terminating NUL that readLine writes: at most kAutoexecPiece bytes.
        const qint64 read = script.readLine(piece.data(), piece.size());
        if (read <= 0)
            return;
        const QByteArray text = piece.first(read);
        if (lineStart)
            skipping = !joined.isEmpty() && joined.contains(JoinedChannel(text));
        lineStart = text.endsWith('\n');
        if (!skipping)
            sender.SendLine(text);
    }
}

AutoexecScript ReadAutoexecScript(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    if (file.size() > kMaxEditableScript)
        return {AutoexecScript::State::TooLarge, {}, {}};
    return DecodeAutoexecScript(file.read(kMaxEditableScript));
}

AutoexecScript DecodeAutoexecScript(const QByteArray& bytes) {
    // Carriage returns before a line feed end the line with it, as a text-mode read takes them.
    static const QRegularExpression kLineEnd(QStringLiteral("\r+\n"));
    return {AutoexecScript::State::Read, DecodeWireText(bytes).replace(kLineEnd, QStringLiteral("\n")),
            bytes};
}

QByteArray AutoexecBytesToWrite(const QString& text, const AutoexecScript& original) {
    const bool unchanged = original.state == AutoexecScript::State::Read && text == original.text;
    return unchanged ? original.bytes : text.toUtf8();
}

bool WriteAutoexecScript(const QString& path, const QString& text, const AutoexecScript& original) {
    QSaveFile file(path);
    return file.open(QIODevice::WriteOnly) && file.setPermissions(kOwnerOnly) &&
           file.write(AutoexecBytesToWrite(text, original)) >= 0 && file.commit();
}
