#include "landmarks/MarkerFile.h"
#include "common/WireText.h"
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

namespace {

constexpr int kMaxMarkerZoom = 99;
constexpr qsizetype kMaxLineBytes = qsizetype(kMaxMarkerLineLength) * 4; // UTF-8 has up to 4 per character

// Control characters (line ends, tabs, NUL) become spaces: names are one line of plain text.
QString OneLine(QString text) {
    for (QChar& c : text)
        if (c.category() == QChar::Other_Control)
            c = QLatin1Char(' ');
    return text;
}

// The fields of a line cut at commas, each trimmed; a field may be quoted. False when a quote
// is not closed or text follows a closing quote.
bool SplitFields(QStringView line, QList<QString>* fields) {
    qsizetype i = 0;
    const qsizetype n = line.size();
    for (;;) {
        while (i < n && line[i].isSpace())
            ++i;
        QString field;
        if (i < n && line[i] == QLatin1Char('"')) {
            ++i;
            for (;;) {
                if (i >= n)
                    return false;
                if (line[i] == QLatin1Char('"')) {
                    if (i + 1 < n && line[i + 1] == QLatin1Char('"')) {
                        field += QLatin1Char('"');
                        i += 2;
                        continue;
                    }
                    ++i;
                    break;
                }
                field += line[i++];
            }
            while (i < n && line[i].isSpace())
                ++i;
            if (i < n && line[i] != QLatin1Char(','))
                return false;
        } else {
            const qsizetype start = i;
            while (i < n && line[i] != QLatin1Char(','))
                ++i;
            field = line.sliced(start, i - start).trimmed().toString();
        }
        fields->append(field);
        if (i >= n)
            return true;
        ++i; // the comma
    }
}

// A whole number of plain digits (no sign, no spaces) up to `largest`; -1 otherwise.
int Number(const QString& text, int largest) {
    if (text.isEmpty() || text.size() > 9)
        return -1;
    int value = 0;
    for (QChar c : text) {
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return -1;
        value = value * 10 + (c.unicode() - '0');
    }
    return value <= largest ? value : -1;
}

std::optional<Landmark> ParseMarker(const QString& line) {
    QList<QString> fields;
    if (!SplitFields(line, &fields) || fields.size() < 6 || fields.size() > 9)
        return std::nullopt;
    Landmark marker;
    marker.x = Number(fields[0], 99999);
    marker.y = Number(fields[1], 99999);
    marker.facet = Number(fields[2], 99);
    if (!IsOnFacet(marker.facet, marker.x, marker.y))
        return std::nullopt;
    marker.name = OneLine(fields[3]);
    if (marker.name.trimmed().isEmpty())
        return std::nullopt;
    marker.category = OneLine(fields[4]);
    marker.icon = KnownLandmarkIcon(marker.category);
    marker.colour = MarkerColour(fields[5]);
    if (!marker.colour.isValid())
        marker.colour = Qt::white;
    if (fields.size() > 6 && !fields[6].isEmpty()) {
        marker.zoom = Number(fields[6], kMaxMarkerZoom);
        if (marker.zoom < 0)
            return std::nullopt;
    }
    if (fields.size() > 7)
        marker.category = OneLine(fields[7]);
    if (fields.size() > 8 && fields[8].compare(QLatin1String("note"), Qt::CaseInsensitive) == 0)
        marker.kind = LandmarkKind::Note;
    return marker;
}

// A text field, quoted when it would not read back as it is.
QByteArray Field(const QString& text) {
    const QString line = OneLine(text);
    if (!line.contains(QLatin1Char(',')) && !line.contains(QLatin1Char('"')) && line == line.trimmed())
        return line.toUtf8();
    QString quoted = line;
    quoted.replace(QLatin1Char('"'), QLatin1String("\"\""));
    return '"' + quoted.toUtf8() + '"';
}

const char* const kColourNames[] = {"red",  "green", "blue", "yellow", "purple", "black", "white",
                                    "orange", "pink", "gray", "cyan", "brown", "magenta"};

} // namespace

MarkerFileReader::MarkerFileReader(QIODevice& device) : device(device) {}

void MarkerFileReader::Skip() {
    ++result.skipped;
    if (result.skippedLines.size() < kMaxListedLines)
        result.skippedLines.append(lineNumber);
}

bool MarkerFileReader::ReadLines(int lines) {
    for (int read = 0; read < lines; ++read) {
        if (device.atEnd())
            return false;
        QByteArray bytes = device.readLine(kMaxLineBytes + 3);
        ++lineNumber;
        if (bytes.isEmpty() && !device.atEnd()) { // a read error
            result.error = device.errorString();
            return false;
        }
        if (!bytes.endsWith('\n') && !device.atEnd()) {
            // Longer than any line may be: drop the rest of it.
            QByteArray rest;
            do
                rest = device.readLine(64 * 1024);
            while (!rest.isEmpty() && !rest.endsWith('\n'));
            Skip();
            continue;
        }
        while (bytes.endsWith('\n') || bytes.endsWith('\r'))
            bytes.chop(1);
        // Text is decoded as UTF-8, or as Windows-1252 where it is not valid UTF-8; NUL bytes
        // are dropped and other control characters become spaces.
        const QString line = DecodeWireText(bytes);
        if (line.trimmed().isEmpty() || line.trimmed().startsWith(QLatin1Char('#')))
            continue;
        std::optional<Landmark> marker;
        if (line.size() <= kMaxMarkerLineLength)
            marker = ParseMarker(line);
        if (!marker || result.items.size() >= kMaxMarkers)
            Skip();
        else
            result.items.append(std::move(*marker));
    }
    return !device.atEnd();
}

MarkerFileResult ReadMarkerFile(QIODevice& device) {
    MarkerFileReader reader(device);
    while (reader.ReadLines(10000)) {
    }
    return std::move(reader.Result());
}

MarkerFileResult ReadMarkerFile(const QString& path) {
    QFile file(path);
    if (!QFileInfo(path).isFile() || !file.open(QIODevice::ReadOnly)) {
        MarkerFileResult result;
        result.error = QStringLiteral("Cannot read %1: %2")
                           .arg(QFileInfo(path).fileName(),
                                QFileInfo(path).isDir() ? QStringLiteral("it is a folder") : file.errorString());
        return result;
    }
    return ReadMarkerFile(file);
}

QByteArray MarkerLine(const Landmark& landmark) {
    // The icon field carries the category where the category names the icon (as imported
    // markers have it); otherwise the icon, and the category follows in a field of its own.
    const bool categoryIsIcon = KnownLandmarkIcon(landmark.category) == landmark.icon;
    QByteArray line = QByteArray::number(landmark.x) + ',' + QByteArray::number(landmark.y) + ',' +
                      QByteArray::number(landmark.facet) + ',' + Field(landmark.name) + ',' +
                      Field(categoryIsIcon ? landmark.category : landmark.icon) + ',' +
                      MarkerColourName(landmark.colour).toLatin1() + ',' + QByteArray::number(landmark.zoom);
    if (!categoryIsIcon || landmark.kind == LandmarkKind::Note)
        line += ',' + Field(landmark.category);
    if (landmark.kind == LandmarkKind::Note)
        line += ",note";
    return line;
}

bool WriteMarkerFile(const QString& path, const QList<Landmark>& items, QString* error) {
    QSaveFile file(path);
    if (file.open(QIODevice::WriteOnly)) {
        for (const Landmark& item : items)
            file.write(MarkerLine(item) + '\n');
        if (file.commit())
            return true;
    }
    if (error)
        *error = QStringLiteral("Cannot write %1: %2").arg(QFileInfo(path).fileName(), file.errorString());
    return false;
}

QString SkippedLinesText(const MarkerFileResult& result) {
    if (result.skipped == 0)
        return {};
    constexpr int kListed = 20;
    QStringList numbers;
    for (int i = 0; i < result.skippedLines.size() && i < kListed; ++i)
        numbers.append(QString::number(result.skippedLines[i]));
    QString text = result.skipped == 1 ? QStringLiteral("1 line skipped: line ")
                                       : QStringLiteral("%1 lines skipped: line ").arg(result.skipped);
    text += numbers.join(QLatin1String(", "));
    if (result.skipped > numbers.size())
        text += QStringLiteral(", ...");
    return text;
}

QColor MarkerColour(QStringView text) {
    if (text.startsWith(QLatin1Char('#')))
        return text.size() == 7 ? QColor::fromString(text) : QColor();
    for (QChar c : text)
        if (!c.isLetter() || c.unicode() > 0x7f)
            return {};
    // Named colours only as opaque ones ("transparent" would not survive "#RRGGBB").
    const QColor colour = text.isEmpty() ? QColor() : QColor::fromString(text.toString().toLower());
    return colour.alpha() == 255 ? colour : QColor();
}

QString MarkerColourName(const QColor& colour) {
    for (const char* name : kColourNames)
        if (QColor::fromString(QLatin1String(name)) == colour)
            return QLatin1String(name);
    return colour.name(QColor::HexRgb);
}
