#pragma once
#include <QByteArray>

// The in-band colour mark: byte 11 followed by one or two decimal digits.
inline constexpr char kColourMark = 11;

// The mark followed by the colour number, as producers of chat text write "%c13".
inline QByteArray Colour(int number) {
    return QByteArray(1, kColourMark) + QByteArray::number(number);
}
