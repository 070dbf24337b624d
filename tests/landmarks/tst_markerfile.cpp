/*
 * Checks reading and writing of marker CSV files. Each line holds x, y, map index, name, icon and
 * colour, then an optional zoom and two optional fields for category and kind. ReadMarkerFile
 * returns the parsed landmarks together with the count and the 1-based numbers of skipped lines,
 * and SkippedLinesText turns those into a message. WriteMarkerFile writes landmarks back in the
 * same layout, and LandmarkMinScale maps a zoom level to a map scale.
 */
#include "landmarks/MarkerFile.h"

#include <QBuffer>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// Reads from an in-memory buffer, so cases can be given as bytes without touching disk.
MarkerFileResult Read(const QByteArray& bytes) {
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    return ReadMarkerFile(buffer);
}

Landmark Marker(int x, int y, int facet, const QString& name, const QString& category, const QString& icon,
                QColor colour, int zoom = 3) {
    Landmark m;
    m.x = x;
    m.y = y;
    m.facet = facet;
    m.name = name;
    m.category = category;
    m.icon = icon;
    m.colour = colour;
    m.zoom = zoom;
    return m;
}

} // namespace

class TestMarkerFile : public QObject {
    Q_OBJECT
private slots:
    void goodLines_data() {
        QTest::addColumn<QByteArray>("line");
        QTest::addColumn<Landmark>("marker");
        QTest::newRow("the layout") << QByteArray("1423,1692,0,Britain Bank,bank,red,3")
                                    << Marker(1423, 1692, 0, "Britain Bank", "bank", "bank", Qt::red);
        // A missing or empty zoom field gives 3.
        QTest::newRow("zoom left out: 3") << QByteArray("10,20,1,Moonglow Gate,moongate,blue")
                                          << Marker(10, 20, 1, "Moonglow Gate", "moongate", "moongate", Qt::blue);
        QTest::newRow("empty zoom: 3") << QByteArray("10,20,1,A,mine,blue,")
                                       << Marker(10, 20, 1, "A", "mine", "mine", Qt::blue);
        // Fields are trimmed; the category keeps the icon field's case, while the icon is matched
        // in lower case.
        QTest::newRow("fields trimmed, icon and colour any case")
            << QByteArray("  5 , 6 ,2 ,  Shrine of Valor  , Shrine , YELLOW , 0 \r\n")
            << Marker(5, 6, 2, "Shrine of Valor", "Shrine", "shrine", QColor(Qt::yellow), 0);
        // Standard CSV quoting applies: a quoted field may hold commas, and a doubled quote stands
        // for one quote.
        QTest::newRow("quoted name with commas and quotes")
            << QByteArray("7,8,3,\"Bob's \"\"Inn\"\", Luna\",house,#12ab9F,5")
            << Marker(7, 8, 3, "Bob's \"Inn\", Luna", "house", "house", QColor(0x12, 0xab, 0x9f), 5);
        // An unknown icon still loads, with an empty icon and the text kept as the category.
        QTest::newRow("unknown icon: plain mark, category kept")
            << QByteArray("1,1,4,Tree,bigtree,green,2") << Marker(1, 1, 4, "Tree", "bigtree", "", QColor("green"), 2);
        // An unknown colour name gives white instead of a skipped line.
        QTest::newRow("unknown colour: white, not skipped")
            << QByteArray("1,1,5,X,camp,chartreusy,1") << Marker(1, 1, 5, "X", "camp", "camp", Qt::white, 1);
        QTest::newRow("grey and gray") << QByteArray("1,1,0,X,,grey") << Marker(1, 1, 0, "X", "", "", QColor("gray"));
        // Only the #rrggbb form is read, so a three-digit form gives white like any unknown
        // colour.
        QTest::newRow("short #rgb is not a colour") << QByteArray("1,1,0,X,,#f00")
                                                    << Marker(1, 1, 0, "X", "", "", Qt::white);
        // 1279, 4095 is the highest point accepted for map index 5.
        QTest::newRow("last cell of Ter Mur") << QByteArray("1279,4095,5,Edge,,red")
                                              << Marker(1279, 4095, 5, "Edge", "", "", Qt::red);
        QTest::newRow("markup stays text") << QByteArray("1,1,0,<b>Bold</b>,,red")
                                           << Marker(1, 1, 0, "<b>Bold</b>", "", "", Qt::red);
        // The explicit length keeps the NUL inside the 18 bytes.
        QTest::newRow("NUL dropped, tab a space") << QByteArray("1,1,0,Na\0me\tX,,red", 18)
                                                  << Marker(1, 1, 0, "Name X", "", "", Qt::red);
        // Bytes that are not valid UTF-8 are read as Windows-1252, where 0xe9 is é.
        QTest::newRow("not UTF-8: Windows-1252") << QByteArray("1,1,0,Caf\xe9,,red")
                                                 << Marker(1, 1, 0, QString::fromUtf8("Café"), "", "", Qt::red);
        Landmark note = Marker(9, 9, 0, "Meet here", "Plans", "house", Qt::red);
        note.kind = LandmarkKind::Note;
        // The two extra fields after the zoom are a category that replaces the icon text and
        // 'note', which sets the kind.
        QTest::newRow("Vantor's own fields: category, note")
            << QByteArray("9,9,0,Meet here,house,red,3,Plans,note") << note;
    }
    void goodLines() {
        QFETCH(QByteArray, line);
        QFETCH(Landmark, marker);
        const MarkerFileResult result = Read(line);
        QCOMPARE(result.skipped, 0);
        QCOMPARE(result.items.size(), 1);
        QCOMPARE(result.items[0], marker);
    }

    void badLines_data() {
        QTest::addColumn<QByteArray>("line");
        QTest::newRow("too few fields") << QByteArray("1,2,0,Name,bank");
        // Ten fields is one more than the nine accepted.
        QTest::newRow("too many fields") << QByteArray("1,2,0,Name,bank,red,3,c,note,more");
        QTest::newRow("x not a number") << QByteArray("abc,2,0,Name,bank,red,3");
        QTest::newRow("negative y") << QByteArray("1,-2,0,Name,bank,red,3");
        // Numbers must be plain digits, with no sign, no fraction and no value too large to parse.
        QTest::newRow("sign") << QByteArray("+1,2,0,Name,bank,red,3");
        QTest::newRow("fraction") << QByteArray("1.5,2,0,Name,bank,red,3");
        QTest::newRow("huge number") << QByteArray("99999999999999999999,2,0,Name,bank,red,3");
        // Map indices run from 0 to 5, each with its own bounds: x 6144 in 0, y 1600 in 2 and x
        // 1448 in 4 are all out.
        QTest::newRow("mapindex 6") << QByteArray("1,2,6,Name,bank,red,3");
        QTest::newRow("x outside Felucca") << QByteArray("6144,2,0,Name,bank,red,3");
        QTest::newRow("y outside Ilshenar") << QByteArray("1,1600,2,Name,bank,red,3");
        QTest::newRow("x outside Tokuno") << QByteArray("1448,1,4,Name,bank,red,3");
        QTest::newRow("empty name") << QByteArray("1,2,0, ,bank,red,3");
        QTest::newRow("zoom not a number") << QByteArray("1,2,0,Name,bank,red,high");
        QTest::newRow("zoom too large") << QByteArray("1,2,0,Name,bank,red,100");
        QTest::newRow("quote not closed") << QByteArray("1,2,0,\"Name,bank,red,3");
        // A closing quote must end its field.
        QTest::newRow("text after a quote") << QByteArray("1,2,0,\"Na\"me,bank,red,3");
        QTest::newRow("too long") << "1,2,0," + QByteArray(1000, 'n') + ",bank,red,3";
    }
    void badLines() {
        QFETCH(QByteArray, line);
        const MarkerFileResult result =
            Read("1,1,0,Before,bank,red\n" + line + "\n# a comment\n\n2,2,0,After,bank,red\n");
        QCOMPARE(result.items.size(), 2);
        QCOMPARE(result.items[1].name, QStringLiteral("After"));
        QCOMPARE(result.skipped, 1);
        QCOMPARE(result.skippedLines, QList<int>{2});
        QCOMPARE(SkippedLinesText(result), QStringLiteral("1 line skipped: line 2"));
    }

    void longestLineIsRead() {
        const QByteArray head = "1,2,0,";
        const QByteArray tail = ",bank,red,3";
        // The name is sized so that the first line is exactly kMaxMarkerLineLength bytes before
        // its CRLF; the second line is one byte longer and is skipped.
        const QByteArray name(kMaxMarkerLineLength - head.size() - tail.size(), 'n');
        const MarkerFileResult result = Read(head + name + tail + "\r\n" + head + name + 'n' + tail);
        QCOMPARE(result.items.size(), 1);
        QCOMPARE(result.skippedLines, QList<int>{2});
    }

    // A line far longer than any read is dropped without holding it, and numbering goes on.
    void hugeLineIsSkipped() {
        const MarkerFileResult result = Read(QByteArray(1 << 20, 'x') + "\n1,1,0,A,,red\nbad\n");
        QCOMPARE(result.items.size(), 1);
        QCOMPARE(result.skippedLines, (QList<int>{1, 3}));
        QCOMPARE(SkippedLinesText(result), QStringLiteral("2 lines skipped: line 1, 3"));
    }

    void markersBeyondTheLimitAreCounted() {
        QByteArray file;
        // The file has three valid lines more than kMaxMarkers.
        for (int i = 0; i < kMaxMarkers + 3; ++i)
            file += "1,1,0,M,,red\n";
        const MarkerFileResult result = Read(file);
        QCOMPARE(result.items.size(), kMaxMarkers);
        QCOMPARE(result.skipped, 3);
        // Lines past the cap count as skipped, starting at line kMaxMarkers + 1.
        QCOMPARE(result.skippedLines.first(), kMaxMarkers + 1);
    }

    void skippedTextListsTheFirstOnly() {
        MarkerFileResult result;
        result.skipped = 30;
        // Thirty skipped lines numbered 2, 4, ..., 60.
        for (int i = 1; i <= 30; ++i)
            result.skippedLines.append(i * 2);
        QVERIFY(SkippedLinesText(result).startsWith(QStringLiteral("30 lines skipped: line 2, 4, 6")));
        // Only the first twenty numbers are listed, up to 40, followed by an ellipsis.
        QVERIFY(SkippedLinesText(result).endsWith(QStringLiteral("40, ...")));
        // With no skipped lines the text is empty, not '0 lines skipped'.
        QCOMPARE(SkippedLinesText(MarkerFileResult()), QString());
    }

    // Import -> export -> import gives the same markers, whatever their names and kinds.
    void roundTrip() {
        // Zoom 99 is accepted here, while 100 is refused. In the last line the category field is
        // present but empty, so the category is empty instead of taken from the icon.
        const QByteArray original = "1423,1692,0,Britain Bank,bank,red,3\n"
                                    "10,20,1,\"Inn, \"\"The\"\"\",Taverns,#123456,0\n"
                                    "30,40,2,  spaced  ,MINE,purple,7\n"
                                    "1,1,5,<i>x</i>,,white,99\n"
                                    "9,9,0,Meet here,house,red,3,Plans,note\n"
                                    "9,9,4,Mine mark,mine,red,3,,\n";
        const MarkerFileResult first = Read(original);
        QCOMPARE(first.skipped, 0);
        QCOMPARE(first.items.size(), 6);
        QCOMPARE(first.items[5].category, QString());
        QCOMPARE(first.items[5].icon, QStringLiteral("mine"));

        QTemporaryDir dir;
        const QString path = dir.filePath("out.csv");
        QString error;
        // Writing and reading back must give equal landmarks, including quoted names and the note
        // kind.
        QVERIFY(WriteMarkerFile(path, first.items, &error));
        const MarkerFileResult second = ReadMarkerFile(path);
        QCOMPARE(second.skipped, 0);
        QCOMPARE(second.items, first.items);
        // Markers as the layout has them are written as the layout has them.
        QFile written(path);
        QVERIFY(written.open(QIODevice::ReadOnly));
        // The first line is reproduced byte for byte, with its zoom and no extra fields.
        QCOMPARE(written.readLine(), QByteArray("1423,1692,0,Britain Bank,bank,red,3\n"));
    }

    void unreadableFile() {
        QTemporaryDir dir;
        QVERIFY(!ReadMarkerFile(dir.filePath("missing.csv")).error.isEmpty());
        // Passing a directory is an error, just like a missing file.
        QVERIFY(!ReadMarkerFile(dir.path()).error.isEmpty());
        QString error;
        // A missing folder is not created, so the write fails and sets a message.
        QVERIFY(!WriteMarkerFile(dir.filePath("no/such/folder.csv"), {}, &error));
        QVERIFY(!error.isEmpty());
    }

    void zoomScale_data() {
        QTest::addColumn<int>("zoom");
        QTest::addColumn<double>("scale");
        // The rows fit scale = 2^(zoom - 4) with zoom clamped to 0..7: zoom 3 gives 0.5, and 99 is
        // treated as 7, giving 8.
        QTest::newRow("0: the whole world") << 0 << 1.0 / 16;
        QTest::newRow("2") << 2 << 0.25;
        QTest::newRow("3: half the 1:1 map") << 3 << 0.5;
        QTest::newRow("4: the 1:1 map") << 4 << 1.0;
        QTest::newRow("7: the largest scale") << 7 << 8.0;
        QTest::newRow("99 as 7") << 99 << 8.0;
        QTest::newRow("-1 as 0") << -1 << 1.0 / 16;
    }
    void zoomScale() {
        QFETCH(int, zoom);
        QFETCH(double, scale);
        QCOMPARE(LandmarkMinScale(zoom), scale);
    }
};

QTEST_GUILESS_MAIN(TestMarkerFile)
#include "tst_markerfile.moc"
