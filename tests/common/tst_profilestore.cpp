/*
 * Exercises ProfileStore against a real settings file on disk, plus the free AtoI parser it relies
 * on for numbers. The IniFile helper writes raw bytes, reads them back and removes the file, so
 * each test can set up exact file contents and then compare exact results. The tests cover how
 * keys are looked up, how written values are limited, and how a rewrite keeps the rest of the
 * file. They also check file permissions, replacement of the whole file, read batching, and
 * refusal of unreachable or oversized files. Each *_data table feeds rows to the test of the same
 * name through QFETCH.
 */
#include "IniFile.h"
#include "common/ProfileStore.h"
#include <QDir>
#include <QFileInfo>

class TestProfileStore : public QObject {
    Q_OBJECT

    IniFile ini;

private slots:
    // QtTest calls init before every test function and data row, so no file left by one case can
    // leak into the next.
    void init() { ini.Remove(); }

    void atoi_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("value");
        // AtoI skips leading whitespace, takes one optional sign, then reads digits up to the
        // first non-digit. A blank after the sign, or no digit at all, gives 0, and results beyond
        // int range clamp to INT_MAX or INT_MIN.
        QTest::newRow("blanks, sign, trailing junk") << "  -12abc" << -12;
        QTest::newRow("plus sign") << "+7" << 7;
        QTest::newRow("no digits") << "x" << 0;
        QTest::newRow("sign alone") << "-" << 0;
        QTest::newRow("tab and newline") << "\t\n42" << 42;
        QTest::newRow("blank after sign") << "- 5" << 0;
        QTest::newRow("too large") << "99999999999" << INT_MAX;
        QTest::newRow("too small") << "-99999999999" << INT_MIN;
        QTest::newRow("colour") << "16777215" << 16777215;
    }
    void atoi() {
        QFETCH(QString, text);
        QFETCH(int, value);
        QCOMPARE(AtoI(text), value);
    }

    void reads_data() {
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<QString>("section");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("value");
        // The file uses CRLF line ends and holds a comment, a padded header, a line with no '=',
        // an empty key, and a second section that also folds to "misc".
        const QByteArray misc = "; comment\r\n[ Misc ]\r\n  Gotocommand =  .go to  \r\nbare\r\n=nokey\r\n"
                                "[Maps]\r\nVectors=Off\r\n[misc]\r\nLater=1\r\n";
        // "[ Misc ]" matches "MISC", and "  Gotocommand =  .go to  " yields ".go to": outer blanks
        // are trimmed but the inner blank stays.
        QTest::newRow("names without regard to case, blanks trimmed") << misc << "MISC"
                                                                      << "GotoCommand"
                                                                      << ".go to";
        QTest::newRow("key in another section") << misc << "Misc"
                                                << "Vectors"
                                                << "";
        // Only the first section whose name matches is searched, so Later under the second [misc]
        // is not found.
        QTest::newRow("second section of the same name is not read") << misc << "Misc"
                                                                     << "Later"
                                                                     << "";
        QTest::newRow("line without equals reads empty") << misc << "Misc"
                                                         << "bare"
                                                         << "";
        QTest::newRow("missing section") << misc << "Remote"
                                         << "RemotePassword"
                                         << "";
        QTest::newRow("comment is not a key") << QByteArray("[Misc]\n;Key=1\n") << "Misc"
                                              << ";Key"
                                              << "";
        QTest::newRow("key before any section") << QByteArray("Key=1\n[Misc]\n") << "Misc"
                                                << "Key"
                                                << "";
        // A header missing its closing bracket still opens the section.
        QTest::newRow("header without bracket") << QByteArray("[Misc\nKey=1\n") << "Misc"
                                                << "Key"
                                                << "1";
        // The lone byte 0xE9 is not valid UTF-8, so the line is decoded as Windows-1252, which
        // gives the same text as the UTF-8 row below.
        QTest::newRow("Windows-1252 text") << QByteArray("[Misc]\nName=Caf\xe9\n") << "Misc"
                                           << "Name" << QString::fromUtf8("Caf\u00e9");
        QTest::newRow("UTF-8 text") << QByteArray("[Misc]\nName=Caf\xc3\xa9\n") << "Misc"
                                    << "Name" << QString::fromUtf8("Caf\u00e9");
        // The explicit length is needed because the literal holds a NUL. 15 bytes stop right after
        // 'b', so this file also ends without a line break, and the NUL itself is dropped.
        QTest::newRow("NUL byte") << QByteArray("[Misc]\nName=a\0b\n", 15) << "Misc"
                                  << "Name"
                                  << "ab";
        QTest::newRow("no line end at the end") << QByteArray("[Misc]\nName=x") << "Misc"
                                                << "Name"
                                                << "x";
        // A value of 5000 bytes reads back as its first 4095 characters.
        QTest::newRow("value cut at 4095") << "[Misc]\nLong=" + QByteArray(5000, 'v') << "Misc"
                                           << "Long" << QString(4095, u'v');
    }
    void reads() {
        QFETCH(QByteArray, file);
        QFETCH(QString, section);
        QFETCH(QString, key);
        QFETCH(QString, value);
        ini.Write(file);
        ProfileStore store(ini.Path());
        QCOMPARE(store.GetString(section, key), value);
    }

    void getIntUsesDefaultOnlyWhenEmpty() {
        ini.Write("[Filters]\nEmpty=\nWord=abc\nNumber= 12 \n");
        ProfileStore store(ini.Path());
        // The default comes back only for a missing key or an empty value. "abc" has no digits and
        // parses to 0, while " 12 " is found despite the case differences and parses to 12.
        QCOMPARE(store.GetInt("Filters", "Missing", 7), 7);
        QCOMPARE(store.GetInt("Filters", "Empty", 7), 7);
        QCOMPARE(store.GetInt("Filters", "Word", 7), 0);
        QCOMPARE(store.GetInt("filters", "NUMBER", 7), 12);
    }

    void writesKeepCommentsOrderAndLineEnds() {
        ini.Write("; my settings\r\n[Misc]\r\nGotoCommand=.goto\r\n; keep me\r\nOld=1\r\n\r\n"
                  "; maps follow\r\n[Maps]\r\nVectors=On\r\n[Unknown]\r\nX=y\r\n");
        ProfileStore store(ini.Path());
        // Writing through differently cased names updates the existing line and keeps its spelling
        // "GotoCommand".
        QVERIFY(store.WriteString("misc", "GOTOCOMMAND", QStringLiteral(".travel")));
        QVERIFY(store.WriteString("Misc", "NewKey", QStringLiteral("v")));
        // A nullopt value deletes the key's line. NewKey lands after the section's last comment
        // and before the blank line that precedes the next section's comment.
        QVERIFY(store.WriteString("Misc", "old", std::nullopt));
        QVERIFY(store.WriteInt("Maps", "OverlayTimeout", -15));
        // An empty QString, unlike nullopt, writes "Key=". A missing section is appended at the
        // end after a blank line, and the file's CRLF line ends are kept throughout.
        QVERIFY(store.WriteString("Remote", "AllowRemoteControl", QString()));
        QCOMPARE(ini.Read(), QByteArray("; my settings\r\n[Misc]\r\nGotoCommand=.travel\r\n; keep me\r\n"
                                        "NewKey=v\r\n\r\n; maps follow\r\n[Maps]\r\nVectors=On\r\n"
                                        "OverlayTimeout=-15\r\n[Unknown]\r\nX=y\r\n\r\n[Remote]\r\n"
                                        "AllowRemoteControl=\r\n"));
        QCOMPARE(store.GetInt("Maps", "OverlayTimeout", 0), -15);
    }

    void fileCreatedByFirstWrite() {
        ProfileStore store(ini.Path());
        // Deleting a key when no file exists succeeds without creating the file.
        QVERIFY(store.WriteString("Misc", "Absent", std::nullopt));
        QVERIFY(!QFile::exists(ini.Path()));
        QCOMPARE(store.GetString("Misc", "Key"), QString());
        QVERIFY(store.WriteString("Misc", "Key", QStringLiteral("x")));
        // A file created from scratch uses bare "\n" line ends.
        QCOMPARE(ini.Read(), QByteArray("[Misc]\nKey=x\n"));
    }

    // Created or rewritten, the file is the player's alone, whatever the umask or the old mode.
    void fileIsReadableByThePlayerOnly() {
        const QFileDevice::Permissions ownerOnly = QFileDevice::ReadOwner | QFileDevice::WriteOwner;
        ProfileStore store(ini.Path());
        QVERIFY(store.WriteString("Misc", "Key", QStringLiteral("x")));
        // The User flags depend on which account runs the test, so they are masked off and only
        // the owner, group and other bits are compared.
        QCOMPARE(QFile::permissions(ini.Path()) & ~(QFileDevice::ReadUser | QFileDevice::WriteUser),
                 ownerOnly);
        QVERIFY(
            QFile::setPermissions(ini.Path(), ownerOnly | QFileDevice::ReadGroup | QFileDevice::ReadOther));
        // The group and other read bits added just before are cleared again by the rewrite.
        QVERIFY(store.WriteString("Misc", "Key", QStringLiteral("y")));
        QCOMPARE(QFile::permissions(ini.Path()) & ~(QFileDevice::ReadUser | QFileDevice::WriteUser),
                 ownerOnly);
    }

    // A value never adds lines to the file: it is cut at the first line break or NUL.
    void writtenValueIsOneLineOfAtMost4095() {
        ProfileStore store(ini.Path());
        QVERIFY(
            store.WriteString("Misc", "Quit", QStringLiteral("Bye\r\n[Remote]\r\nAllowRemoteControl=On")));
        QVERIFY(store.WriteString("Misc", "Nul", QStringLiteral("a") + QChar(0) + QStringLiteral("b")));
        QVERIFY(store.WriteString("Misc", "Long", QString(5000, u'v')));
        QCOMPARE(store.GetString("Remote", "AllowRemoteControl"), QString());
        QCOMPARE(store.GetString("Misc", "Quit"), QStringLiteral("Bye"));
        QCOMPARE(store.GetString("Misc", "Nul"), QStringLiteral("a"));
        QCOMPARE(store.GetString("Misc", "Long").size(), 4095);
    }

    void handEditsAreSeen() {
        ini.Write("[Misc]\nA=1\n");
        ProfileStore store(ini.Path());
        // The store rereads the file on each call, so the edit below is seen, and the write merges
        // with B=3 from disk.
        QCOMPARE(store.GetString("Misc", "A"), QStringLiteral("1"));
        ini.Write("[Misc]\nA=22\nB=3\n");
        QCOMPARE(store.GetString("Misc", "A"), QStringLiteral("22"));
        QVERIFY(store.WriteString("Misc", "C", QStringLiteral("4")));
        QCOMPARE(ini.Read(), QByteArray("[Misc]\nA=22\nB=3\nC=4\n"));
        QFile::remove(ini.Path());
        // Once the file is removed, lookups read as empty.
        QCOMPARE(store.GetString("Misc", "A"), QString());
    }

    // A batch reads the file once; an edit made meanwhile is seen by the first read after it.
    void readBatchChecksTheDiskOnce() {
        ini.Write("[Misc]\nA=1\n");
        ProfileStore store(ini.Path());
        {
            // Inside the batch's scope, reads reuse the contents taken when the batch began, so
            // the edit just below returns "1" until the batch is destroyed.
            const ProfileStore::ReadBatch batch(store);
            ini.Write("[Misc]\nA=22\n");
            QCOMPARE(store.GetString("Misc", "A"), QStringLiteral("1"));
        }
        QCOMPARE(store.GetString("Misc", "A"), QStringLiteral("22"));
    }

    void rewritesWindows1252AsUtf8() {
        ini.Write("[Misc]\nName=Caf\xe9\n");
        ProfileStore store(ini.Path());
        QVERIFY(store.WriteString("Misc", "Other", QStringLiteral("1")));
        // Saving re-encodes the whole file as UTF-8, including lines that were not touched.
        QCOMPARE(ini.Read(), QByteArray("[Misc]\nName=Caf\xc3\xa9\nOther=1\n"));
    }

    // The old file is replaced by a new one, never truncated and rewritten in place, so a
    // reader (or a crash) in the middle of a save sees the whole old file or the whole new one.
    void saveReplacesTheFileWhole() {
        ini.Write("[Misc]\nA=1\n");
        QFile old(ini.Path());
        QVERIFY(old.open(QIODevice::ReadOnly));
        ProfileStore store(ini.Path());
        QVERIFY(store.WriteString("Misc", "A", QStringLiteral("2")));
        // A handle opened before the save still reads the old bytes, because the file was replaced
        // rather than rewritten in place.
        QCOMPARE(old.readAll(), QByteArray("[Misc]\nA=1\n"));
        QCOMPARE(ini.Read(), QByteArray("[Misc]\nA=2\n"));
        // No temporary file is left beside the settings file.
        QCOMPARE(QDir(ini.DirPath()).entryList(QDir::Files), QStringList{"Vantor.ini"});
    }

    void failedWritesReportFalseAndKeepTheFile() {
        // The parent folder does not exist, so the write fails and reads give empty.
        ProfileStore nowhere(ini.DirPath() + QStringLiteral("/missing/Vantor.ini"));
        QVERIFY(!nowhere.WriteString("Misc", "A", QStringLiteral("1")));
        QCOMPARE(nowhere.GetString("Misc", "A"), QString());

        // Too large to be a settings file: reads as empty and is left alone.
        {
            QFile file(ini.Path());
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write("[Misc]\nA=1\n");
            // Growing the file one byte past kMaxFileSize makes both read and write refuse it. The
            // unchanged size shows the file was not touched.
            QVERIFY(file.resize(ProfileStore::kMaxFileSize + 1));
        }
        ProfileStore store(ini.Path());
        QCOMPARE(store.GetString("Misc", "A"), QString());
        QVERIFY(!store.WriteString("Misc", "A", QStringLiteral("2")));
        QCOMPARE(QFileInfo(ini.Path()).size(), ProfileStore::kMaxFileSize + 1);
    }
};

// This creates a QCoreApplication instead of a GUI application. The .moc include is required
// because Q_OBJECT is declared in this .cpp file.
QTEST_GUILESS_MAIN(TestProfileStore)
#include "tst_profilestore.moc"
