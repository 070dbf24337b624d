#include "net/LineFramer.h"

#include <QTest>

class TestLineFramer : public QObject {
    Q_OBJECT
private slots:
    void framing_data();
    void framing();
};

void TestLineFramer::framing_data() {
    QTest::addColumn<QByteArrayList>("reads");
    QTest::addColumn<QByteArrayList>("lines");
    QTest::addColumn<int>("cut");
    const QByteArray nul("a\0b\r\nc\r\n", 8);
    QTest::newRow("two lines in one read")
        << QByteArrayList{"$a x\r\n$b y\r\n"} << QByteArrayList{"$a x\r", "$b y\r"} << 0;
    QTest::newRow("fragment carried to the next read")
        << QByteArrayList{"$a x\r\n$b", " y\r\n"} << QByteArrayList{"$a x\r", "$b y\r"} << 0;
    QTest::newRow("line feed in the next read")
        << QByteArrayList{"$a\r", "\n$b\r\n"} << QByteArrayList{"$a\r", "$b\r"} << 0;
    QTest::newRow("CR LF alone") << QByteArrayList{"\r\n"} << QByteArrayList{"\r"} << 0;
    QTest::newRow("no carriage return") << QByteArrayList{"$smsg hello"} << QByteArrayList{} << 0;
    QTest::newRow("bare carriage returns") << QByteArrayList{"a\rb\r"} << QByteArrayList{"a\r", "b\r"} << 0;
    QTest::newRow("NUL byte keeps the lines after it")
        << QByteArrayList{nul} << QByteArrayList{"ab\r", "c\r"} << 0;
    QTest::newRow("over-long line keeps its start")
        << QByteArrayList{QByteArray(10, 'x'), QByteArray(10, 'y') + "\r\nok\r\n"}
        << QByteArrayList{QByteArray(10, 'x') + "yy\r", "ok\r"} << 1;
    QTest::newRow("over-long line in one read")
        << QByteArrayList{QByteArray(30, 'z') + "\r\n"} << QByteArrayList{QByteArray(12, 'z') + "\r"} << 1;
}

// A cap of 12 bytes stands for the real one, so the cases stay readable.
void TestLineFramer::framing() {
    QFETCH(QByteArrayList, reads);
    QFETCH(QByteArrayList, lines);
    QFETCH(int, cut);
    LineFramer framer(12);
    QList<QByteArray> got;
    int cuts = 0;
    for (const QByteArray& read : reads)
        cuts += framer.Feed(read, got);
    QCOMPARE(got, lines);
    QCOMPARE(cuts, cut);
}

QTEST_GUILESS_MAIN(TestLineFramer)
#include "tst_lineframer.moc"
