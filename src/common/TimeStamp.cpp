#include "common/TimeStamp.h"

QString TimeOfDayText(const QTime& time, bool classic, const QLocale& locale) {
    if (!classic)
        return locale.toString(time, QLocale::ShortFormat);
    const int hour = time.hour() % 12 == 0 ? 12 : time.hour() % 12;
    return QString::number(hour) + QLatin1Char(':') + QString::number(time.minute()).rightJustified(2, u'0');
}

QByteArray ChatTimeStamp(const QTime& time, bool classic, const QLocale& locale) {
    return (TimeOfDayText(time, classic, locale) + (classic ? QLatin1Char(':') : QLatin1Char(' '))).toUtf8();
}
