#pragma once
#include <QByteArray>
#include <QString>

// Text from the wire, a file or another process turned into a QString for display:
// UTF-8 when the bytes are valid UTF-8, otherwise Windows-1252. NUL bytes are dropped.
QString DecodeWireText(const QByteArray& bytes);
