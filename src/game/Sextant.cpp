#include "game/Sextant.h"

#include <cmath>

namespace {

struct Angle {
    qint64 degrees;
    qint64 minutes;
};

// Whole minutes of the arc left after the degrees; a fraction from 0.45 minute up rounds up.
Angle RoundMinutes(double arcMinutes, qint64 degrees) {
    const double remainder = arcMinutes - degrees * 60.0;
    qint64 minutes = qint64(remainder);
    if ((remainder - minutes) * 100.0 >= 45.0)
        ++minutes;
    if (minutes >= 60)
        return {degrees + 1, minutes - 60};
    return {degrees, minutes};
}

} // namespace

QString FormatSextant(int x, int y) {
    if (x > 5120)
        return QStringLiteral("Underground");
    double lon = (x - 1323.0) * 15322.0 / 3632.0;
    double lat = y * 15118.0 / 2867.0 - 8562.855946983;
    QChar lonLetter = lon < 0 ? u'W' : u'E';
    const QChar latLetter = lat < 0 ? u'N' : u'S';
    lon = std::fabs(lon);
    lat = std::fabs(lat);
    const Angle latitude = RoundMinutes(lat, qint64(lat) / 60);
    Angle longitude = RoundMinutes(lon, qint64(lon / 60.0));
    if (longitude.degrees > 180) {
        longitude.degrees = 360 - longitude.degrees;
        lonLetter = u'W';
    }
    const QChar degree(0xB0);
    return QString::number(latitude.degrees) + degree + u' ' + QString::number(latitude.minutes) + u'\'' +
           latLetter + u' ' + QString::number(longitude.degrees) + degree + u' ' +
           QString::number(longitude.minutes) + u'\'' + lonLetter;
}
