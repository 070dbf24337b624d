#include "chat/MentionList.h"
#include "chat/ColourText.h"
#include "common/AppSettings.h"
#include "common/Clock.h"
#include "common/WireText.h"
#include "net/ConnectionInfo.h"
#include <QLocale>
#include <algorithm>

namespace {

bool IsWordCharacter(char32_t c) {
    static constexpr QStringView kNickSigns = u"_-[]{}|^`\\";
    return QChar::isLetterOrNumber(c) || QChar::isMark(c) || (c < 0x80 && kNickSigns.contains(QChar(c)));
}

// The code point that ends just before position at, or that starts at it.
char32_t CodePointBefore(QStringView text, qsizetype at) {
    const QChar low = text[at - 1];
    if (low.isLowSurrogate() && at >= 2 && text[at - 2].isHighSurrogate())
        return QChar::surrogateToUcs4(text[at - 2], low);
    return low.unicode();
}

char32_t CodePointAt(QStringView text, qsizetype at) {
    const QChar high = text[at];
    if (high.isHighSurrogate() && at + 1 < text.size() && text[at + 1].isLowSurrogate())
        return QChar::surrogateToUcs4(high, text[at + 1]);
    return high.unicode();
}

} // namespace

bool NamesWord(QStringView text, QStringView word) {
    if (word.isEmpty())
        return false;
    for (qsizetype at = text.indexOf(word, 0, Qt::CaseInsensitive); at >= 0;
         at = text.indexOf(word, at + 1, Qt::CaseInsensitive)) {
        const qsizetype end = at + word.size();
        if ((at == 0 || !IsWordCharacter(CodePointBefore(text, at))) &&
            (end == text.size() || !IsWordCharacter(CodePointAt(text, end))))
            return true;
    }
    return false;
}

QStringList MentionWords(const QString& setting) {
    QStringList words;
    for (const QString& word : setting.split(QLatin1Char(','))) {
        const QString trimmed = word.trimmed();
        if (!trimmed.isEmpty())
            words.append(trimmed);
    }
    return words;
}

MentionList::MentionList(const AppSettings& settings, const ConnectionInfo& connection, const Clock& clock,
                         QObject* parent)
    : QAbstractTableModel(parent), settings(settings), connection(connection), clock(clock) {}

bool MentionList::IsMention(const QByteArray& text) const {
    if (!settings.Mentions)
        return false;
    const QString shown = ParseColourText(text).text;
    if (NamesWord(shown, DecodeWireText(connection.CurrentNick()).trimmed()))
        return true;
    const QStringList words = MentionWords(settings.MentionWords);
    return std::any_of(words.cbegin(), words.cend(),
                       [&shown](const QString& word) { return NamesWord(shown, word); });
}

void MentionList::Add(QObject* window, const QString& windowName, const QByteArray& line) {
    if (mentions.size() >= kMaxMentions) {
        beginRemoveRows({}, kMaxMentions - 1, int(mentions.size()) - 1);
        mentions.resize(kMaxMentions - 1);
        endRemoveRows();
    }
    beginInsertRows({}, 0, 0);
    mentions.push_front(
        {window, windowName, clock.TimeOfDay(), ParseColourText(line).text.left(kMaxLineLength)});
    endInsertRows();
    emit Mentioned(mentions.front());
}

int MentionList::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : int(mentions.size());
}

int MentionList::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : 3;
}

QVariant MentionList::data(const QModelIndex& index, int role) const {
    if (role != Qt::DisplayRole || !index.isValid() || index.row() >= rowCount())
        return {};
    const Mention& mention = At(index.row());
    switch (index.column()) {
    case 0:
        return mention.windowName;
    case 1:
        return QLocale().toString(mention.time, QLocale::ShortFormat);
    default:
        return mention.line;
    }
}

QVariant MentionList::headerData(int section, Qt::Orientation orientation, int role) const {
    if (role != Qt::DisplayRole || orientation != Qt::Horizontal)
        return {};
    const char* const titles[] = {QT_TR_NOOP("Window"), QT_TR_NOOP("Time"), QT_TR_NOOP("Line")};
    return section >= 0 && section < 3 ? tr(titles[section]) : QVariant();
}
