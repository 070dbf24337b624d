#pragma once
#include <QByteArray>
#include <QByteArrayView>
#include <QList>
#include <optional>

// Text helpers of the line protocol. Everything works on bytes; fields are separated by
// single blanks and the last field of a command runs to the end of the line.

// Splits text at its first blank: returns the word and sets rest to what follows the blank
// (empty when there is none).
QByteArray TakeWord(QByteArrayView text, QByteArray* rest);

// A whole decimal number with an optional sign that fits in 32 bits, else nothing.
std::optional<qint32> ParseNumber(QByteArrayView text);

// Nicks and channel names appear unquoted between blanks and inside user-list labels, where
// clients strip a leading "@" and trailing "+" and "*", so those bytes are refused. These
// byte rules alone held for names made before the text rules below; such names keep working.
bool IsLegacyNick(QByteArrayView nick);
bool IsLegacyChannelName(QByteArrayView name);

// Valid UTF-8 without control, format (invisible, bidirectional), separator, private-use or
// unassigned characters: text that shows as what it is.
bool IsCleanUtf8Name(QByteArrayView name);

// The rules for new names: the byte rules and clean UTF-8.
bool IsValidNick(QByteArrayView nick);
bool IsValidChannelName(QByteArrayView name);

// Removes control bytes other than the colour mark (11) and the tab, and cuts the text to
// maxLength bytes: a NUL would end the receiving client's block early and a stray carriage
// return would split the relayed line.
QByteArray CleanText(QByteArrayView text, qsizetype maxLength);

// A channel event line: the channel, a blank, the event words joined by blanks, and the
// blank that clients expect before the end of every event.
QByteArray ChannelEvent(QByteArrayView channel, const QList<QByteArrayView>& words);
