#include "landmarks/LandmarkShare.h"
#include "common/Facets.h"
#include "landmarks/MarkerFile.h"
#include <QList>
#include <algorithm>
#include <QStringDecoder>
#include <QUrl>

namespace {

constexpr QByteArrayView kTag = "[vantor-landmark ";
constexpr int kMaxActionBytes = 1500; // the most the server relays of a message

// Plain decimal digits only, up to five of them; -1 otherwise.
int Number(QByteArrayView text) {
    if (text.isEmpty() || text.size() > 5)
        return -1;
    int value = 0;
    for (char c : text) {
        if (c < '0' || c > '9')
            return -1;
        value = value * 10 + (c - '0');
    }
    return value;
}

QString Name(const Landmark& landmark) {
    QString name = landmark.name.left(kMaxShareNameLength);
    for (QChar& c : name)
        if (c.category() == QChar::Other_Control)
            c = QLatin1Char(' ');
    return name;
}

} // namespace

QString LandmarkShareText(const Landmark& landmark) {
    return QStringLiteral("shares landmark '%1' at %2 %3, %4")
        .arg(Name(landmark), QString::number(landmark.x), QString::number(landmark.y), FacetName(landmark.facet));
}

QByteArray LandmarkShareAction(const Landmark& landmark) {
    const QByteArray icon = landmark.icon.isEmpty() ? QByteArray("-") : landmark.icon.toLatin1();
    Landmark shared = landmark;
    shared.name = Name(landmark);
    for (;;) {
        const QByteArray action =
            LandmarkShareText(shared).toUtf8() + ' ' + kTag.toByteArray() + "1 " + QByteArray::number(shared.x) +
            ' ' + QByteArray::number(shared.y) + ' ' + QByteArray::number(shared.facet) + ' ' + icon + ' ' +
            shared.colour.name(QColor::HexRgb).toLatin1() + ' ' + QByteArray::number(shared.zoom) + ' ' +
            QUrl::toPercentEncoding(shared.name) + ']';
        // The server cuts longer messages, and the bracket with them: a long name is shortened.
        if (action.size() <= kMaxActionBytes || shared.name.size() <= 1)
            return action;
        shared.name.chop(shared.name.size() >= 2 && shared.name.back().isLowSurrogate() ? 2 : 1);
    }
}

std::optional<Landmark> ParseLandmarkShare(QByteArrayView actionText) {
    const QByteArrayView text = actionText.trimmed();
    if (text.size() > kMaxActionBytes || !text.endsWith(']'))
        return std::nullopt;
    const qsizetype start = text.lastIndexOf(kTag);
    if (start < 0)
        return std::nullopt;
    const QList<QByteArray> words = text.sliced(start + kTag.size()).chopped(1).toByteArray().split(' ');
    if (words.size() != 8 || words[0] != "1")
        return std::nullopt;
    Landmark landmark;
    landmark.x = Number(words[1]);
    landmark.y = Number(words[2]);
    landmark.facet = Number(words[3]);
    landmark.zoom = Number(words[6]);
    if (!IsOnFacet(landmark.facet, landmark.x, landmark.y) || landmark.zoom < 0 || landmark.zoom > 99)
        return std::nullopt;
    // An icon this program does not draw (a newer one's) is a plain mark, as in marker files.
    if (words[4] != "-") {
        if (words[4].size() > 20 || !std::all_of(words[4].begin(), words[4].end(), [](char c) { return c >= 'a' && c <= 'z'; }))
            return std::nullopt;
        landmark.icon = KnownLandmarkIcon(QString::fromLatin1(words[4]));
    }
    if (words[5].size() != 7 || !words[5].startsWith('#'))
        return std::nullopt;
    landmark.colour = MarkerColour(QString::fromLatin1(words[5]));
    if (!landmark.colour.isValid())
        return std::nullopt;
    const auto encoded = [](char c) {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '.' ||
               c == '_' || c == '~' || c == '%';
    };
    if (!std::all_of(words[7].begin(), words[7].end(), encoded))
        return std::nullopt;
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    landmark.name = utf8(QByteArray::fromPercentEncoding(words[7]));
    if (utf8.hasError() || landmark.name.trimmed().isEmpty() || landmark.name.size() > kMaxShareNameLength)
        return std::nullopt;
    for (QChar c : landmark.name)
        if (c.category() == QChar::Other_Control)
            return std::nullopt;
    return landmark;
}
