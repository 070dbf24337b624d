#include "bugs/BugLine.h"

#include <QRegularExpression>

namespace {

// The text before the first blank, and `rest` becomes what follows that blank.
std::optional<QByteArray> TakeWord(QByteArray& rest) {
    const qsizetype blank = rest.indexOf(' ');
    if (blank < 0)
        return std::nullopt;
    QByteArray word = rest.first(blank);
    rest = rest.mid(blank + 1);
    return word;
}

} // namespace

std::optional<BugEntry> ParseBugLine(QByteArray text) {
    while (text.endsWith('\r') || text.endsWith('\n'))
        text.chop(1);
    BugEntry entry;
    const auto nick = TakeWord(text);
    if (!nick)
        return std::nullopt;
    entry.nick = *nick;
    text = text.mid(1); // the opening character
    const auto x = TakeWord(text);
    const auto y = x ? TakeWord(text) : std::nullopt;
    if (!y)
        return std::nullopt;
    entry.x = *x;
    entry.y = *y;
    entry.description = text.chopped(qMin<qsizetype>(1, text.size()));
    return entry;
}

std::optional<QByteArray> BugGotoText(const QString& gotoCommand, const QString& place) {
    static const QRegularExpression kPlace(QStringLiteral("^-?[0-9]{1,9} -?[0-9]{1,9}$"));
    if (!kPlace.match(place).hasMatch())
        return std::nullopt;
    return gotoCommand.toLatin1() + ' ' + place.toLatin1();
}
