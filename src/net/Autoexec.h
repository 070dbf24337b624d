#pragma once
#include <QByteArray>
#include <QSet>
#include <QString>

class LineSender;
class ProfileStore;
class QIODevice;

// Sends the autoexec script ([Misc] AutoExecFile, "autoexec.vtr" when empty, relative to the
// working directory). A missing file sends nothing.
void RunAutoexec(ProfileStore& profile, LineSender& sender, const QSet<QByteArray>& joined = {});

// Sends a script in reads of at most kAutoexecPiece bytes, each piece exactly as read with its
// line feed, once and in order: a longer line leaves in several sends. A "/join" line naming a
// channel in joined (lower-cased names) is left out, so that channels the login has already
// joined again do not answer "You are already in".
void SendAutoexecScript(QIODevice& script, LineSender& sender, const QSet<QByteArray>& joined = {});
inline constexpr qsizetype kAutoexecPiece = 79;

// The script as the preferences edit it: the text box's text (line ends as "\n") and the
// bytes it was read from, so that an unchanged text is written back byte for byte.
struct AutoexecScript {
    enum class State { Missing, Read, TooLarge };
    State state = State::Missing;
    QString text;
    QByteArray bytes;
};
// A script larger than this is not loaded into the text box, so it is never cut by a save.
inline constexpr qint64 kMaxEditableScript = 1024 * 1024;

AutoexecScript ReadAutoexecScript(const QString& path);
// The text box's text of a script's bytes: UTF-8 or Windows-1252, line ends as "\n".
AutoexecScript DecodeAutoexecScript(const QByteArray& bytes);
// What saving `text` writes: the original bytes when the text is unchanged, else UTF-8.
QByteArray AutoexecBytesToWrite(const QString& text, const AutoexecScript& original);
// Writes the script; the old file stays whole when the write fails. Returns false when the
// file could not be written.
bool WriteAutoexecScript(const QString& path, const QString& text, const AutoexecScript& original);
