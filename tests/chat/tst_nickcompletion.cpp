#include "chat/NickCompletion.h"
#include <QtTest>

// Tab presses on a line: each press applies its edit; the line and cursor after the last
// press are compared.
class TestNickCompletion : public QObject {
    Q_OBJECT
private slots:
    void completes_data() {
        QTest::addColumn<QString>("typed"); // "|" marks the cursor
        QTest::addColumn<QString>("keys");  // one letter a press: t Tab, b Shift+Tab
        QTest::addColumn<QString>("result");
        const auto row = [](const char* name, const QString& typed, const QString& keys,
                            const QString& result) { QTest::newRow(name) << typed << keys << result; };
        row("start of line", "bo|", "t", "bob: |");
        row("middle of line", "hi al|", "t", "hi alice |");
        row("any case", "BI|", "t", "Bill: |");
        row("typed case is replaced", "ALICE|", "t", "alice: |");
        row("brackets", "thanks [gm|", "t", "thanks [GM]Bob |");
        row("cycles in order", "b|", "tt", "Bill: |");
        row("wraps round", "b|", "ttt", "bob: |");
        row("backward from the last", "b|", "b", "Bill: |");
        row("back and forth", "b|", "ttb", "bob: |");
        row("text after the cursor stays", "hi a| there", "t", "hi alice| there");
        row("no match keeps the text", "say zz| now", "tt", "say zz| now");
        row("empty word offers the likeliest", "|", "t", "bob: |");
        row("one match stays", "al|", "tt", "alice: |");
    }
    void completes() {
        QFETCH(QString, typed);
        QFETCH(QString, keys);
        const QStringList nicks{"bob", "Bill", "[GM]Bob", "alice", "bob"};
        NickCompletion completion;
        int cursor = int(typed.indexOf('|'));
        QString text = typed.remove(cursor, 1);
        for (const QChar key : keys) {
            const std::optional<TextEdit> edit = completion.Complete(
                text, cursor, [&] { return nicks; }, key == 'b');
            if (!edit)
                continue;
            text.replace(edit->start, edit->length, edit->replacement);
            cursor = edit->start + int(edit->replacement.size());
        }
        QTEST(text.insert(cursor, '|'), "result");
    }

    // Cycling goes on only while the line is as the last completion left it; the candidates
    // are asked for once a completion.
    void editingStartsAnew() {
        NickCompletion completion;
        int asked = 0;
        const auto nicks = [&asked] {
            ++asked;
            return QStringList{"bob", "bill"};
        };
        QCOMPARE(completion.Complete("b", 1, nicks)->replacement, "bob: ");
        QCOMPARE(completion.Complete("bob: ", 5, nicks)->replacement, "bill: ");
        QCOMPARE(asked, 1);
        // The player typed after the completion: "bi" is a new word.
        const std::optional<TextEdit> edit = completion.Complete("bill: hi bi", 11, nicks);
        QCOMPARE(asked, 2);
        QCOMPARE(edit->start, 9);
        QCOMPARE(edit->replacement, "bill ");
    }
};

QTEST_APPLESS_MAIN(TestNickCompletion)
#include "tst_nickcompletion.moc"
