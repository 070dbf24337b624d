#include "common/ProfileStore.h"
#include "common/OwnerOnly.h"
#include "common/WireText.h"
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

namespace {

// A parsed line: a section header, a key line or anything else (comment, blank, junk).
struct Line {
    enum Kind { Other, Section, Key } kind = Other;
    QString name;  // section or key name, blanks trimmed
    QString value; // key value, blanks trimmed
};

Line ParseLine(const QString& raw) {
    const QString text = raw.trimmed();
    if (text.isEmpty() || text.startsWith(u';'))
        return {};
    if (text.startsWith(u'[')) {
        const qsizetype close = text.indexOf(u']');
        return {Line::Section, text.mid(1, close < 0 ? -1 : close - 1).trimmed(), {}};
    }
    const qsizetype equals = text.indexOf(u'=');
    if (equals == 0)
        return {};
    if (equals < 0)
        return {Line::Key, text, {}};
    return {Line::Key, text.left(equals).trimmed(), text.mid(equals + 1).trimmed()};
}

bool SameName(const QString& a, const QString& b) {
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

// Where a key lives in the file: its section header line and its own line (-1 when absent).
struct Location {
    qsizetype section = -1;
    qsizetype key = -1;
    qsizetype sectionEnd = -1; // one past the last key line of the section, or past its header
};

Location Find(const QStringList& lines, const QString& section, const QString& key) {
    Location at;
    for (qsizetype i = 0; i < lines.size(); ++i) {
        const Line line = ParseLine(lines[i]);
        if (line.kind == Line::Section) {
            if (at.section >= 0)
                break;
            if (SameName(line.name, section))
                at.section = i, at.sectionEnd = i + 1;
        } else if (line.kind == Line::Key && at.section >= 0) {
            at.sectionEnd = i + 1;
            if (at.key < 0 && SameName(line.name, key))
                at.key = i;
        }
    }
    return at;
}

// A value is one line of text: anything from the first line break or NUL on would become
// lines of its own in the file, so it is cut there.
QString OneLineValue(const QString& value) {
    qsizetype end = 0;
    while (end < value.size() && end < ProfileStore::kMaxValueLength && value[end] != u'\r' &&
           value[end] != u'\n' && value[end] != u'\0')
        ++end;
    return value.left(end);
}

} // namespace

ProfileStore::ProfileStore(QString path) : path(std::move(path)) {}

void ProfileStore::Reload() {
    if (batchDepth > 0)
        return;
    const QFileInfo info(path);
    const qint64 size = info.exists() ? info.size() : -1;
    const QDateTime modified = info.lastModified();
    if (size == loadedSize && modified == loadedModified)
        return;
    loadedSize = size;
    loadedModified = modified;
    lines.clear();
    unreadable = false;
    if (size < 0)
        return;
    QFile file(path);
    unreadable = size > kMaxFileSize || !file.open(QIODevice::ReadOnly);
    if (unreadable)
        return;
    // A buffer of the file's own size, not one of the largest allowed size for every read:
    // only a file that grows while it is read needs more, up to one byte past the limit.
    const qint64 expected = file.size();
    QByteArray bytes = file.read(qMin(expected, kMaxFileSize) + 1);
    if (bytes.size() > expected)
        bytes += file.read(kMaxFileSize + 1 - bytes.size());
    unreadable = bytes.size() > kMaxFileSize;
    if (unreadable)
        return;
    const QString text = DecodeWireText(bytes);
    lines = text.split(u'\n');
    if (lines.last().isEmpty())
        lines.removeLast();
    lineEnd = QStringLiteral("\n");
    if (!lines.isEmpty() && lines.first().endsWith(u'\r'))
        lineEnd = QStringLiteral("\r\n");
    for (QString& line : lines) {
        if (line.endsWith(u'\r'))
            line.chop(1);
    }
}

QString ProfileStore::GetString(const QString& section, const QString& key) {
    Reload();
    const Location at = Find(lines, section, key);
    if (at.key < 0)
        return {};
    return ParseLine(lines[at.key]).value.left(kMaxValueLength);
}

int ProfileStore::GetInt(const QString& section, const QString& key, int defaultValue) {
    const QString text = GetString(section, key);
    return text.isEmpty() ? defaultValue : AtoI(text);
}

bool ProfileStore::WriteString(const QString& section, const QString& key,
                               const std::optional<QString>& value) {
    Reload();
    if (unreadable)
        return false;
    const Location at = Find(lines, section, key);
    QStringList changed = lines;
    if (!value) {
        if (at.key < 0)
            return true;
        changed.removeAt(at.key);
        return Save(changed);
    }
    const QString text = OneLineValue(*value);
    if (at.key >= 0) {
        const Line old = ParseLine(lines[at.key]);
        if (old.value == text)
            return true;
        changed[at.key] = old.name + u'=' + text;
    } else if (at.section >= 0) {
        changed.insert(at.sectionEnd, key + u'=' + text);
    } else {
        if (!changed.isEmpty() && !changed.last().trimmed().isEmpty())
            changed.append(QString());
        changed.append(u'[' + section + u']');
        changed.append(key + u'=' + text);
    }
    return Save(changed);
}

bool ProfileStore::WriteInt(const QString& section, const QString& key, int value) {
    return WriteString(section, key, QString::number(value));
}

bool ProfileStore::Save(const QStringList& newLines) {
    QSaveFile file(path);
    // Settings are the player's own: readable by nobody else, also where an older file was.
    if (!file.open(QIODevice::WriteOnly) || !file.setPermissions(kOwnerOnly))
        return false;
    QByteArray bytes;
    for (const QString& line : newLines)
        bytes += (line + lineEnd).toUtf8();
    if (file.write(bytes) != bytes.size() || !file.commit())
        return false;
    lines = newLines;
    const QFileInfo info(path);
    loadedSize = info.size();
    loadedModified = info.lastModified();
    return true;
}

int AtoI(const QString& text) {
    // Characters beyond Latin-1 are never white space, signs or digits, so '?' stands in for them.
    return ParseInt(text.toLatin1());
}
