#pragma once
#include "common/WireText.h"

// The bytes to send for a field that showed original: the original bytes when the text was not
// changed, so that text which arrived in Windows-1252 does not count as an edit; else UTF-8.
inline QByteArray EditedWireText(const QString& text, const QByteArray& original) {
    return text == DecodeWireText(original) ? original : text.toUtf8();
}
