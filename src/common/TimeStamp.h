#pragma once
#include <QByteArray>
#include <QLocale>
#include <QString>
#include <QTime>

// The time of day as chat lines and the bug list show it: the desktop locale's short time
// ("15:07", or "3:07 PM" where the locale keeps a 12-hour clock), or with `classic` the
// 12-hour hour without a leading zero and the minute ("3:07", midnight and noon as 12).
QString TimeOfDayText(const QTime& time, bool classic, const QLocale& locale = QLocale());

// The stamp that goes before a chat line: classic "3:07:" with no blank after it, otherwise
// the locale's short time and a blank. UTF-8 bytes, as chat lines carry them.
QByteArray ChatTimeStamp(const QTime& time, bool classic, const QLocale& locale = QLocale());
