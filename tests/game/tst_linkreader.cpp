#include "LinkEventText.h"

#include <QtTest>

namespace {

const QByteArray kGreeting = "vantor-link 1\n";

} // namespace

class TestLinkReader : public QObject {
    Q_OBJECT
private slots:
    void readsEachReport_data() {
        QTest::addColumn<QByteArray>("line");
        QTest::addColumn<QString>("event");
        QTest::newRow("pid") << QByteArray("pid 4242") << "pid 4242";
        QTest::newRow("folder with blanks")
            << QByteArray("folder /home/p/Ultima Online") << "folder /home/p/Ultima Online";
        QTest::newRow("connected") << QByteArray("connected") << "connected";
        QTest::newRow("disconnected") << QByteArray("disconnected") << "disconnected";
        QTest::newRow("shard in UTF-8")
            << QByteArray("shard Caf\xc3\xa9 Shard") << QString::fromUtf8("shard Café Shard");
        QTest::newRow("shard in Windows-1252")
            << QByteArray("shard Caf\xe9") << QString::fromUtf8("shard Café");
        QTest::newRow("position") << QByteArray("pos 1400 1700 5 2") << "pos 1400 1700 5 facet 2";
        QTest::newRow("position at the limits")
            << QByteArray("pos 65535 0 -128 255") << "pos 65535 0 -128 facet 255";
        QTest::newRow("closing") << QByteArray("closing") << "closing";
    }
    void readsEachReport() {
        QFETCH(QByteArray, line);
        QFETCH(QString, event);
        LinkReader reader;
        const LinkInput input = reader.Read(kGreeting + line + '\n');
        QCOMPARE(LinkEventTexts(input.events), QStringList({"greeting", event}));
        QVERIFY(input.problems.isEmpty());
        QVERIFY(!input.hangUp);
    }

    void dropsWhatItCannotRead_data() {
        QTest::addColumn<QByteArray>("line");
        QTest::newRow("unknown word") << QByteArray("teleport 1 2");
        QTest::newRow("empty line") << QByteArray("");
        QTest::newRow("word in other case") << QByteArray("POS 1 2 3 0");
        QTest::newRow("bare word with argument") << QByteArray("closing now");
        QTest::newRow("pid zero") << QByteArray("pid 0");
        QTest::newRow("pid negative") << QByteArray("pid -5");
        QTest::newRow("pid too large") << QByteArray("pid 99999999999");
        QTest::newRow("pid with letters") << QByteArray("pid 12ab");
        QTest::newRow("folder empty") << QByteArray("folder ");
        QTest::newRow("shard missing") << QByteArray("shard");
        QTest::newRow("position short") << QByteArray("pos 1 2 3");
        QTest::newRow("position long") << QByteArray("pos 1 2 3 0 9");
        QTest::newRow("position two blanks") << QByteArray("pos 1  2 3 0");
        QTest::newRow("position trailing blank") << QByteArray("pos 1 2 3 0 ");
        QTest::newRow("x beyond the map") << QByteArray("pos 65536 2 3 0");
        QTest::newRow("y negative") << QByteArray("pos 1 -1 3 0");
        QTest::newRow("z out of range") << QByteArray("pos 1 2 128 0");
        QTest::newRow("facet out of range") << QByteArray("pos 1 2 3 256");
        QTest::newRow("plus sign") << QByteArray("pos +1 2 3 0");
        QTest::newRow("NUL inside") << QByteArray("shard A\0B", 9);
        QTest::newRow("carriage return") << QByteArray("connected\r");
        QTest::newRow("colour mark") << QByteArray("shard \x0b"
                                                   "4red");
    }
    void dropsWhatItCannotRead() {
        QFETCH(QByteArray, line);
        RecordingReader recorded(kGreeting + line + "\nconnected\n");
        QCOMPARE(recorded.events, QStringList({"greeting", "connected"}));
        QCOMPARE(recorded.problems.size(), 1);
        QVERIFY(recorded.problems.first().startsWith("dropped "));
        for (const char byte : recorded.problems.first())
            QVERIFY2(uchar(byte) >= 0x20, "console text carries no control bytes");
        QVERIFY(!recorded.hangUp);
    }

    void linesSplitAnywhereReadAlike() {
        const QByteArray stream = kGreeting + "pid 7\npos 1400 1700 5 1\nshard Atlantic\n";
        LinkReader reader;
        QStringList events;
        for (const char byte : stream)
            events << LinkEventTexts(reader.Read(QByteArrayView(&byte, 1)).events);
        QCOMPARE(events, QStringList({"greeting", "pid 7", "pos 1400 1700 5 facet 1", "shard Atlantic"}));
    }

    void overlongLineIsSkippedWhole() {
        LinkReader reader;
        QCOMPARE(reader.Read(kGreeting).events.size(), 1);
        // Sent in pieces without a newline: nothing of it is kept beyond the longest line.
        int problems = 0;
        for (int i = 0; i < 1000; ++i) {
            const LinkInput input = reader.Read(QByteArray(1000, 'x'));
            QVERIFY(input.events.isEmpty());
            problems += int(input.problems.size());
        }
        QCOMPARE(problems, 1);
        const LinkInput rest = reader.Read("xxx\nconnected\n");
        QCOMPARE(LinkEventTexts(rest.events), QStringList({"connected"}));
        QVERIFY(rest.problems.isEmpty());
        // The longest line is 1024 bytes with its newline.
        const QByteArray longest = "shard " + QByteArray(1024 - 7, 's') + '\n';
        QCOMPARE(reader.Read(longest).events.size(), 1);
        QCOMPARE(reader.Read("shard " + QByteArray(1024 - 6, 's') + '\n').problems.size(), 1);
    }

    void hangsUpOnAStranger_data() {
        QTest::addColumn<QByteArray>("first");
        QTest::addColumn<QByteArray>("problem");
        QTest::newRow("another version") << QByteArray("vantor-link 2\n") << QByteArray("version 2");
        QTest::newRow("no greeting") << QByteArray("pos 1 2 3 0\n") << QByteArray("did not greet");
        QTest::newRow("greeting without version")
            << QByteArray("vantor-link\n") << QByteArray("did not greet");
        QTest::newRow("greeting with garbage")
            << QByteArray("vantor-link 1x\n") << QByteArray("did not greet");
        QTest::newRow("web request") << QByteArray("GET / HTTP/1.1\r\n") << QByteArray("did not greet");
    }
    void hangsUpOnAStranger() {
        QFETCH(QByteArray, first);
        QFETCH(QByteArray, problem);
        RecordingReader recorded(first + "connected\n");
        QVERIFY(recorded.events.isEmpty());
        QVERIFY(recorded.hangUp);
        QCOMPARE(recorded.problems.size(), 1);
        QVERIFY2(recorded.problems.first().contains(problem), recorded.problems.first());
    }

    void hangsUpAfterTooManyBadLines() {
        LinkReader reader;
        reader.Read(kGreeting);
        LinkInput input;
        int lines = 0;
        while (!input.hangUp && lines < 100) {
            input = reader.Read("nonsense\n");
            ++lines;
        }
        QVERIFY(input.hangUp);
        QCOMPARE(lines, 10);
        QVERIFY(input.problems.last().contains("hanging up"));
    }

private:
    struct RecordingReader {
        QStringList events;
        QList<QByteArray> problems;
        bool hangUp = false;
        explicit RecordingReader(const QByteArray& stream) {
            LinkReader reader;
            const LinkInput input = reader.Read(stream);
            events = LinkEventTexts(input.events);
            problems = input.problems;
            hangUp = input.hangUp;
        }
    };
};

QTEST_GUILESS_MAIN(TestLinkReader)
#include "tst_linkreader.moc"
