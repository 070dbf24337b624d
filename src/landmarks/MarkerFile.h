#pragma once
#include "landmarks/Landmark.h"
#include <QList>

class QIODevice;

// Marker files: one marker a line, "x,y,mapindex,name,iconname,color,zoom". The name may be
// quoted ("..." with "" for a quote) since names may contain commas; zoom is optional. Vantor
// adds two optional fields when it writes what the layout cannot say: the category (when it is
// not the icon name) and "note" for a note.
struct MarkerFileResult {
    QList<Landmark> items;
    int skipped = 0;          // lines that were not markers, all of them
    QList<int> skippedLines;  // their numbers (1-based), the first kMaxListedLines
    QString error;            // the file could not be read at all
};

inline constexpr int kMaxMarkerLineLength = 1000;
inline constexpr int kMaxMarkers = 100000;

// Reads a marker file a piece at a time, so that a large one can be read between other events.
class MarkerFileReader {
public:
    explicit MarkerFileReader(QIODevice& device);
    // Reads up to `lines` more lines; false once the file is read to its end.
    bool ReadLines(int lines);
    MarkerFileResult& Result() { return result; }

    static constexpr int kMaxListedLines = 1000;

private:
    void Skip();
    QIODevice& device;
    MarkerFileResult result;
    int lineNumber = 0;
};

MarkerFileResult ReadMarkerFile(QIODevice& device);
MarkerFileResult ReadMarkerFile(const QString& path);
// One marker line in the layout, without the line end.
QByteArray MarkerLine(const Landmark& landmark);
// Writes the whole file through QSaveFile: the old file stays whole if writing fails.
bool WriteMarkerFile(const QString& path, const QList<Landmark>& items, QString* error);
// "3 lines skipped: line 12, 40, 41"; empty when none was skipped.
QString SkippedLinesText(const MarkerFileResult& result);

// The colour of a colour name of the layout or "#RRGGBB"; an invalid QColor when unknown.
QColor MarkerColour(QStringView text);
// The name the layout uses for `colour`, or "#rrggbb" when it has none.
QString MarkerColourName(const QColor& colour);
