// The chat logs: every line once and in order after a burst, plain UTF-8 text, and file names
// from the network that cannot leave the logs folder.
#include "chat/ChatLog.h"
#include "common/ColourMarks.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

class TestChatLog : public QObject {
    Q_OBJECT

    static QByteArrayList FileLines(const QString& path) {
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly))
            return {};
        QByteArrayList lines = file.readAll().split('\n');
        if (!lines.isEmpty() && lines.last().isEmpty())
            lines.removeLast();
        return lines;
    }

private slots:
    // Long coloured lines, so the burst is written in several parts while it runs.
    void burstKeepsEveryLineOnceInOrder() {
        QTemporaryDir dir;
        bool enabled = true;
        const QByteArray filler(120, 'x');
        QString path;
        {
            ChatLogBook book(dir.path(), enabled);
            for (int i = 0; i < 10000; ++i) {
                book.Append("corvane.example.net:700", "#britain",
                            Colour(4) + "<Ann> line " + QByteArray::number(i) + ' ' + Colour(12) + filler +
                                "\r");
                if (i % 10 == 0)
                    book.Append("corvane.example.net:700", "Ben", "aside " + QByteArray::number(i));
            }
            path = book.LogPath("corvane.example.net:700", "#britain");
            QVERIFY(QFileInfo::exists(path)); // written while the burst ran
        }                                     // the rest is written as the book goes, as at exit
        const QByteArrayList lines = FileLines(path);
        QCOMPARE(lines.size(), 10000);
        const QRegularExpression stamped(QStringLiteral("^\\[\\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d:\\d\\d\\] "));
        for (int i = 0; i < lines.size(); ++i) {
            const QByteArray expected = "<Ann> line " + QByteArray::number(i) + ' ' + filler;
            if (!lines[i].endsWith("] " + expected) || !stamped.match(QString::fromUtf8(lines[i])).hasMatch())
                QFAIL(qPrintable("line " + QString::number(i) + ": " + QString::fromUtf8(lines[i])));
        }
        QCOMPARE(FileLines(dir.filePath("corvane.example.net:700/Ben.log")).size(), 1000);
    }

    // Colour marks go, text that is not UTF-8 is stored as UTF-8, and a line stays one line; the
    // file, which may hold private conversations, is the player's alone.
    void linesArePlainUtf8() {
        QTemporaryDir dir;
        bool enabled = true;
        ChatLogBook book(dir.path(), enabled);
        book.Append("srv", "Server Console", Colour(13) + "Error: " + Colour(5) + "caf\xe9\r");
        book.Append("srv", "Server Console", "two\nlines\x01");
        book.Flush();
        const QByteArrayList lines = FileLines(dir.filePath("srv/Server Console.log"));
        QCOMPARE(lines.size(), 2);
        QVERIFY(lines[0].endsWith("] Error: caf\xc3\xa9"));
        QVERIFY(lines[1].endsWith("] two lines "));
        const auto others = QFileDevice::ReadGroup | QFileDevice::WriteGroup | QFileDevice::ReadOther |
                            QFileDevice::WriteOther;
        QVERIFY(!(QFile::permissions(dir.filePath("srv/Server Console.log")) & others));
    }

    // Switched off, or before any server is known, nothing is written; a line gathered and
    // not yet flushed is written within the second.
    void offAndTimedFlush() {
        QTemporaryDir dir;
        bool enabled = false;
        ChatLogBook book(dir.path(), enabled);
        book.Append("srv", "#a", "not kept");
        enabled = true;
        book.Append("", "#a", "no server yet");
        book.Append("srv", "#a", "kept");
        const QString path = book.LogPath("srv", "#a");
        QTRY_COMPARE_WITH_TIMEOUT(FileLines(path).size(), 1, 3000);
        QVERIFY(FileLines(path)[0].endsWith("] kept"));
        QCOMPARE(QDir(dir.path()).entryList(QDir::Dirs | QDir::NoDotAndDotDot), QStringList({"srv"}));
    }

    void hostileNamesStayInside_data() {
        QTest::addColumn<QByteArray>("server");
        QTest::addColumn<QByteArray>("window");
        QTest::newRow("parent folders") << QByteArray("../..") << QByteArray("../../etc/passwd");
        QTest::newRow("dot names") << QByteArray(".") << QByteArray("..");
        QTest::newRow("absolute") << QByteArray("/tmp") << QByteArray("/etc/passwd");
        QTest::newRow("backslashes") << QByteArray("..\\..") << QByteArray("a\\b");
        QTest::newRow("empty window") << QByteArray("srv") << QByteArray("");
        QTest::newRow("controls and NUL") << QByteArray("srv") << QByteArray("a\0b\n\r\x1b[2J", 9);
        QTest::newRow("hidden file") << QByteArray("srv") << QByteArray(".bashrc");
        QTest::newRow("very long") << QByteArray(300, 's') << QByteArray(5000, '#');
        QTest::newRow("long non-ASCII") << QByteArray("srv") << QByteArray(200 * 3, '\xe2');
    }
    void hostileNamesStayInside() {
        QFETCH(QByteArray, server);
        QFETCH(QByteArray, window);
        QTemporaryDir dir;
        bool enabled = true;
        {
            ChatLogBook book(dir.path(), enabled);
            book.Append(server, window, "hello");
            const QFileInfo file(book.LogPath(server, window));
            QVERIFY(!file.fileName().startsWith('.'));
            QVERIFY(file.fileName().toUtf8().size() <= 255);
            QCOMPARE(QDir::cleanPath(file.absolutePath() + "/.."), QDir::cleanPath(dir.path()));
        }
        // Exactly one file was written, one folder down, inside the logs folder.
        QStringList written;
        QDirIterator it(dir.path(), QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
        while (it.hasNext())
            written.append(QDir(dir.path()).relativeFilePath(it.next()));
        QCOMPARE(written.size(), 1);
        QCOMPARE(written[0].count('/'), 1);
        QVERIFY(!written[0].startsWith(".."));
    }

    void namesThatNeedNoChangeKeepTheirName() {
        QCOMPARE(SafeFileName("#britain"), QString("#britain"));
        QCOMPARE(SafeFileName("127.0.0.1:7000"), QString("127.0.0.1:7000"));
        QCOMPARE(SafeFileName("Server Console"), QString("Server Console"));
        // Names made safe do not meet: "a/b" is not written where "a_b" is.
        QVERIFY(SafeFileName("a/b") != SafeFileName("a_b"));
        QVERIFY(SafeFileName("..") != SafeFileName("_."));
        // Nor does a name that reads like another's made-safe name.
        QCOMPARE(SafeFileName("#a/b"), QString("#a_b-8706c024"));
        QVERIFY(SafeFileName("#a_b-8706c024") != SafeFileName("#a/b"));
        QVERIFY(SafeFileName("#a_b-8706c024").startsWith("#a_b-8706c024-"));
    }

    // A full disk: the player is told once why, nothing of the failed write stays in the file,
    // and the log goes on once the disk has room again.
    void failedWriteIsSaidOnceAndRetried() {
        if (!QFileInfo::exists("/dev/full"))
            QSKIP("no /dev/full");
        QTemporaryDir dir;
        bool enabled = true;
        ChatLogBook book(dir.path(), enabled);
        QSignalSpy failures(&book, &ChatLogBook::WriteFailed);
        const QString path = book.LogPath("srv", "#full");
        QVERIFY(QDir().mkpath(QFileInfo(path).path()));
        QVERIFY(QFile::link("/dev/full", path));
        book.Append("srv", "#full", "lost");
        book.Flush();
        book.Append("srv", "#full", "lost too");
        book.Flush();
        QCOMPARE(failures.size(), 1);
        QCOMPARE(failures[0][0].toByteArray(), QByteArray("srv"));
        QCOMPARE(failures[0][1].toByteArray(), QByteArray("#full"));
        QVERIFY2(failures[0][2].toString().endsWith("No space left on device"),
                 qPrintable(failures[0][2].toString()));

        QVERIFY(QFile::remove(path));
        book.Append("srv", "#full", "kept");
        book.Flush();
        const QByteArrayList lines = FileLines(path);
        QCOMPARE(lines.size(), 1);
        QVERIFY(lines[0].endsWith("] kept"));
    }
};

QTEST_GUILESS_MAIN(TestChatLog)
#include "tst_chatlog.moc"
