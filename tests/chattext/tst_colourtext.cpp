#include "chat/ColourText.h"
#include <QTest>

namespace {

// The runs must tile the text exactly, whatever the input.
bool RunsCoverText(const ColourText& line) {
    qsizetype total = 0;
    for (const ColourRun& run : line.runs) {
        if (run.length <= 0 || run.colour < 0 || run.colour > 99)
            return false;
        total += run.length;
    }
    return total == line.text.size();
}

QByteArray Bytes(const char* text, qsizetype size) {
    return QByteArray(text, size);
}

} // namespace

class TestColourText : public QObject {
    Q_OBJECT
private slots:
    void UntrustedBytes_data();
    void UntrustedBytes();
    void SurrogatePairBeforeMarkKeepsBothHalvesTogether();
    void LongHostileLine();
};

void TestColourText::UntrustedBytes_data() {
    QTest::addColumn<QByteArray>("line");
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("lastColour");
    // A NUL between mark and digit ends the mark; the digit is then text.
    QTest::newRow("nul after mark") << Bytes("\x0b\0"
                                             "5x",
                                             4)
                                    << "5x" << 0;
    QTest::newRow("nul in text") << Bytes("a\0b\x0b"
                                          "3c",
                                          6)
                                 << "abc" << 3;
    QTest::newRow("marks only") << QByteArray("\x0b\x0b"
                                              "12\x0b")
                                << "" << -1;
    QTest::newRow("empty") << QByteArray() << "" << -1;
    QTest::newRow("protocol carriage returns") << QByteArray("\x0b"
                                                             "9Connection to Corvane\r acknowledged\r")
                                               << "Connection to Corvane acknowledged" << 9;
    QTest::newRow("markup is text") << QByteArray("\x0b"
                                                  "4<b>&amp;</b>")
                                    << "<b>&amp;</b>" << 4;
    QTest::newRow("cp1252 segment") << QByteArray("\x0b"
                                                  "2caf\xe9 \x80")
                                    << QString::fromUtf8("café €") << 2;
    QTest::newRow("utf-8 segment") << QByteArray("\x0b"
                                                 "7caf\xc3\xa9")
                                   << QString::fromUtf8("café") << 7;
    QTest::newRow("cut utf-8 sequence") << QByteArray("\x0b"
                                                      "7\xc3")
                                        << QString::fromUtf8("Ã") << 7;
}

void TestColourText::UntrustedBytes() {
    QFETCH(QByteArray, line);
    QFETCH(QString, text);
    QFETCH(int, lastColour);
    const ColourText parsed = ParseColourText(line);
    QCOMPARE(parsed.text, text);
    QVERIFY(RunsCoverText(parsed));
    QCOMPARE(parsed.runs.isEmpty() ? -1 : parsed.runs.last().colour, lastColour);
}

void TestColourText::SurrogatePairBeforeMarkKeepsBothHalvesTogether() {
    const ColourText parsed = ParseColourText("a\xf0\x9f\x98\x80\x0b"
                                              "5b");
    QCOMPARE(parsed.text, QString::fromUtf8("a\xf0\x9f\x98\x80"
                                            "b"));
    QCOMPARE(parsed.runs.size(), 2);
    QCOMPARE(parsed.runs[0].length, 1);
    QCOMPARE(parsed.runs[1].length, 3);
    QCOMPARE(parsed.runs[1].colour, 5);
}

void TestColourText::LongHostileLine() {
    QByteArray line;
    for (int i = 0; i < 20000; ++i)
        line += i % 3 ? QByteArray("\x0b"
                                   "99")
                      : QByteArray("x\x0b");
    const ColourText parsed = ParseColourText(line);
    QCOMPARE(parsed.text.size(), qsizetype(6667));
    QVERIFY(RunsCoverText(parsed));
}

QTEST_APPLESS_MAIN(TestColourText)
#include "tst_colourtext.moc"
