/*
 * Checks the chat line that carries a shared landmark. LandmarkShareAction builds a readable
 * sentence followed by a bracketed part for the program, and ParseLandmarkShare reads only that
 * bracket back. A round trip must return an equal Landmark. Brackets that are malformed, out of
 * range or oversized are refused rather than partly read.
 */
#include "landmarks/LandmarkShare.h"

#include <QtTest>

namespace {

Landmark BritainBank() {
    Landmark bank;
    bank.name = QStringLiteral("Britain Bank");
    bank.icon = QStringLiteral("bank");
    bank.colour = Qt::red;
    bank.x = 1423;
    bank.y = 1692;
    return bank;
}

} // namespace

class TestLandmarkShare : public QObject {
    Q_OBJECT
private slots:
    // This case shows the bracket's words in order: a format number, x, y, facet, icon, colour as
    // #rrggbb, zoom, and the name with its space written as %20; zoom is 3 although BritainBank
    // sets none.
    void readableLineWithExactValues() {
        QCOMPARE(LandmarkShareAction(BritainBank()),
                 QByteArray("shares landmark 'Britain Bank' at 1423 1692, Felucca "
                            "[vantor-landmark 1 1423 1692 0 bank #ff0000 3 Britain%20Bank]"));
    }

    void readsBack_data() {
        QTest::addColumn<Landmark>("landmark");
        QTest::newRow("Britain Bank") << BritainBank();
        Landmark odd = BritainBank();
        // The name mixes markup, quotes, a comma, brackets and a percent sign, and all of them
        // must survive as the single last word of the bracket.
        odd.name = QString::fromUtf8("<b>Zoë's</b> \"place\", [x] 100%");
        odd.icon.clear();
        odd.colour = QColor(0x12, 0x34, 0x56);
        odd.facet = 5;
        odd.x = 1279;
        // Point 1279, 4095 in facet 5 is accepted as the far corner of that facet.
        odd.y = 4095;
        odd.zoom = 0;
        QTest::newRow("markup, quotes, brackets, no icon, Ter Mur's corner") << odd;
    }
    void readsBack() {
        QFETCH(Landmark, landmark);
        const std::optional<Landmark> read = ParseLandmarkShare(LandmarkShareAction(landmark));
        QVERIFY(read);
        QCOMPARE(*read, landmark);
    }

    void controlCharactersAreNotSent() {
        Landmark bank = BritainBank();
        // Each control character becomes a space on sending, so the two in this name read back as
        // two spaces.
        bank.name = QStringLiteral("Bank\x01\nTwo");
        const QByteArray action = LandmarkShareAction(bank);
        QVERIFY(!action.contains('\x01') && !action.contains('\n'));
        QCOMPARE(ParseLandmarkShare(action)->name, QStringLiteral("Bank  Two"));
    }

    // The server relays 1,500 bytes of a message: a long name is shortened to keep the bracket.
    void longNameFitsTheServersLimit() {
        Landmark far = BritainBank();
        // The longest allowed name, built from one non-ASCII character repeated, would push the
        // encoded line past the limit unless it were cut.
        far.name = QString(kMaxShareNameLength, QChar(0x6f22));
        const QByteArray action = LandmarkShareAction(far);
        QVERIFY(action.size() <= 1500);
        const std::optional<Landmark> read = ParseLandmarkShare(action);
        QVERIFY(read);
        // The name is shortened to a prefix of the original rather than refused, and it keeps more
        // than 50 characters.
        QVERIFY(read->name.size() > 50 && far.name.startsWith(read->name));
    }

    void refused_data() {
        QTest::addColumn<QByteArray>("text");
        // The parser does not need this readable prefix, so each row below differs from a valid
        // bracket only in the way its label names.
        const QByteArray head = "shares landmark 'x' at 1 2, Felucca ";
        QTest::newRow("plain action") << QByteArray("waves");
        QTest::newRow("no closing bracket") << head + "[vantor-landmark 1 1 2 0 bank #ff0000 3 x";
        QTest::newRow("text after the bracket") << head + "[vantor-landmark 1 1 2 0 bank #ff0000 3 x] hi";
        QTest::newRow("other version") << head + "[vantor-landmark 2 1 2 0 bank #ff0000 3 x]";
        QTest::newRow("a word missing") << head + "[vantor-landmark 1 1 2 0 bank #ff0000 x]";
        QTest::newRow("a word too many") << head + "[vantor-landmark 1 1 2 0 bank #ff0000 3 x y]";
        // Words must be separated by exactly one space.
        QTest::newRow("two spaces") << head + "[vantor-landmark 1 1  2 0 bank #ff0000 3 x]";
        QTest::newRow("negative x") << head + "[vantor-landmark 1 -1 2 0 bank #ff0000 3 x]";
        QTest::newRow("x not a number") << head + "[vantor-landmark 1 0x10 2 0 bank #ff0000 3 x]";
        QTest::newRow("huge y") << head + "[vantor-landmark 1 1 99999999999 0 bank #ff0000 3 x]";
        QTest::newRow("facet 6") << head + "[vantor-landmark 1 1 2 6 bank #ff0000 3 x]";
        // Bounds depend on the facet: x 2560 in facet 3 and y 1448 in facet 4 are refused, though
        // facet 0 accepts larger values.
        QTest::newRow("outside Malas") << head + "[vantor-landmark 1 2560 2 3 bank #ff0000 3 x]";
        QTest::newRow("outside Tokuno") << head + "[vantor-landmark 1 1 1448 4 bank #ff0000 3 x]";
        QTest::newRow("icon with markup") << head + "[vantor-landmark 1 1 2 0 <b>bank #ff0000 3 x]";
        QTest::newRow("colour name") << head + "[vantor-landmark 1 1 2 0 bank red 3 x]";
        QTest::newRow("colour not hex") << head + "[vantor-landmark 1 1 2 0 bank #ff00zz 3 x]";
        QTest::newRow("zoom 100") << head + "[vantor-landmark 1 1 2 0 bank #ff0000 100 x]";
        // %20 decodes to a blank name, which counts as empty.
        QTest::newRow("empty name") << head + "[vantor-landmark 1 1 2 0 bank #ff0000 3 %20]";
        QTest::newRow("raw markup in the name") << head + "[vantor-landmark 1 1 2 0 bank #ff0000 3 <b>x</b>]";
        // Escaped bytes are checked after decoding. A control character or invalid UTF-8 refuses
        // the whole line, whereas on sending control characters only become spaces.
        QTest::newRow("control character in the name") << head + "[vantor-landmark 1 1 2 0 bank #ff0000 3 a%01b]";
        QTest::newRow("invalid UTF-8 name") << head + "[vantor-landmark 1 1 2 0 bank #ff0000 3 %FF%FE]";
        // A received name of 201 bytes is refused, not shortened as on the sending side.
        QTest::newRow("name too long") << head + "[vantor-landmark 1 1 2 0 bank #ff0000 3 " + QByteArray(201, 'n') + "]";
        // The whole text is bounded too, even when the bracket itself is valid.
        QTest::newRow("whole line too long") << QByteArray(1500, 'a') + head + "[vantor-landmark 1 1 2 0 bank #ff0000 3 x]";
    }
    void refused() {
        QFETCH(QByteArray, text);
        QVERIFY(!ParseLandmarkShare(text));
    }

    // An icon a newer program draws is a plain mark here, not a refusal.
    void unknownIconIsAPlainMark() {
        // The bracket alone is enough to parse, and the icon this build does not know reads back
        // as an empty string.
        const auto read = ParseLandmarkShare("[vantor-landmark 1 1 2 0 lighthouse #ff0000 3 x]");
        QVERIFY(read);
        QCOMPARE(read->icon, QString());
    }
};

QTEST_GUILESS_MAIN(TestLandmarkShare)
#include "tst_landmarkshare.moc"
