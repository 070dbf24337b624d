#pragma once
#include <QByteArray>
#include <QString>

// Text from the wire, a file or another process turned into a QString for display:
// UTF-8 when the bytes are valid UTF-8, otherwise Windows-1252. NUL bytes are dropped.
QString DecodeWireText(const QByteArray& bytes);

// A name from the wire as a tab, menu or button text: "&" doubled so it is not a mnemonic.
QString EscapeMnemonic(QString text);
// A text from the wire as a window title: Qt would take "[*]" for its modified-marker.
QString EscapeWindowTitle(QString text);

// atoi on untrusted text: leading white space, an optional sign, then digits; no digits gives 0.
// Absurdly long digit runs saturate instead of overflowing.
long long ParseDecimal(QByteArrayView text);
// The same, clamped to the range of int, as atoi gives it.
int ParseInt(QByteArrayView text);
