#include "ChatPane.h"
#include "chat/FindBar.h"
#include "common/AppSettings.h"
#include "common/Clock.h"
#include <QCheckBox>
#include <QLineEdit>
#include <QTest>

namespace {
// 800 lines; on every 50th pair the first says "Dragon", the second "dragon".
QByteArray Line(int i) {
    if (i % 50 == 10)
        return "Dragon seen near the gate " + QByteArray::number(i);
    if (i % 50 == 11)
        return "a dragon sleeps " + QByteArray::number(i);
    return "entry " + QByteArray::number(i) + " nothing to see";
}

// Pixels of the amber that marks every match, laid over the white background.
int HighlightedPixels(ChatTextView& view) {
    const QImage image = view.viewport()->grab().toImage();
    int count = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const QColor c = image.pixelColor(x, y);
            count += c.red() > 245 && qAbs(c.green() - 227) < 6 && qAbs(c.blue() - 145) < 6;
        }
    return count;
}
} // namespace

class TestFindBar : public QObject {
    Q_OBJECT
    AppSettings settings;
    SystemClock clock;
    std::unique_ptr<ChatPane> pane;
    FindBar* bar = nullptr;

    void Press(Qt::Key key, Qt::KeyboardModifiers modifiers = {}) {
        QTest::keyClick(QApplication::focusWidget(), key, modifiers);
    }

private slots:
    void init() {
        pane = std::make_unique<ChatPane>(settings, clock);
        QVERIFY(QTest::qWaitForWindowActive(&pane->window));
        pane->AddLines(0, 800, Line);
        QTest::keyClick(pane->input, Qt::Key_F, Qt::ControlModifier);
        bar = pane->view->FindBarWidget();
        QVERIFY(bar && bar->isVisible());
        QCOMPARE(QApplication::focusWidget(), bar->Field());
    }
    void cleanup() { pane.reset(); }

    // Enter and Shift+Enter walk the matches and go round at both ends.
    void nextAndPreviousWrap() {
        QTest::keyClicks(bar->Field(), "dragon");
        const int current = bar->StatusText().section(' ', 0, 0).toInt();
        QVERIFY2(current > 0 && bar->StatusText().endsWith(" of 32"), qPrintable(bar->StatusText()));
        for (int i = current; i < 32; ++i)
            Press(Qt::Key_Return);
        QCOMPARE(bar->StatusText(), "32 of 32");
        QCOMPARE(pane->view->SelectedText(), "dragon");
        Press(Qt::Key_Return);
        QCOMPARE(bar->StatusText(), "1 of 32");
        QCOMPARE(pane->view->SelectedText(), "Dragon");
        QVERIFY(!pane->view->IsFollowing()); // the view went up to the oldest match
        Press(Qt::Key_Return, Qt::ShiftModifier);
        QCOMPARE(bar->StatusText(), "32 of 32");
        Press(Qt::Key_F3, Qt::ShiftModifier);
        QCOMPARE(bar->StatusText(), "31 of 32");
    }

    void matchCaseAndNotFound() {
        QTest::keyClicks(bar->Field(), "Dragon");
        bar->MatchCase()->click();
        QVERIFY(bar->StatusText().endsWith(" of 16"));
        QCOMPARE(pane->view->SelectedText(), "Dragon");
        for (int i = 0; i < 16; ++i) {
            bar->FindNext();
            QCOMPARE(pane->view->SelectedText(), "Dragon");
        }
        bar->Field()->setText("DRAGON");
        QCOMPARE(bar->StatusText(), "Not found");
        bar->MatchCase()->click();
        QVERIFY(bar->StatusText().endsWith(" of 32"));
    }

    // Highlight all marks the other matches in view; Escape takes the marks away, closes the
    // bar and gives the input line the keys again.
    void highlightAllAndEscape() {
        QTest::keyClicks(bar->Field(), "dragon");
        // The first match is the oldest; the next, on the line after it, comes into view below it.
        bar->FindNext();
        QCOMPARE(bar->StatusText(), "2 of 32");
        QCOMPARE(HighlightedPixels(*pane->view), 0);
        bar->HighlightAll()->click();
        QVERIFY(bar->StatusText().endsWith(" of 32"));
        const int marked = HighlightedPixels(*pane->view);
        QVERIFY2(marked > 100, qPrintable(QString::number(marked)));
        // What the player was typing stays as it was, also where the input line comes next
        // after the field in the focus chain (as in a channel window).
        pane->input->setText("half typed");
        QWidget::setTabOrder(bar->Field(), pane->input);
        Press(Qt::Key_Escape);
        QVERIFY(bar->isHidden());
        QCOMPARE(QApplication::focusWidget(), pane->input);
        QVERIFY(!pane->input->hasSelectedText());
        QCOMPARE(HighlightedPixels(*pane->view), 0);
        // Reopened, the bar still holds the text, selected for replacing.
        QTest::keyClick(pane->input, Qt::Key_F, Qt::ControlModifier);
        QCOMPARE(bar->Field()->selectedText(), "dragon");
    }

    // Lines that arrive while the bar is open are counted.
    void countsArrivingLines() {
        QTest::keyClicks(bar->Field(), "gate");
        QVERIFY(bar->StatusText().endsWith(" of 16"));
        pane->AddLines(0, 1, [](int) { return QByteArray("back at the gate"); });
        QVERIFY(bar->StatusText().endsWith(" of 17"));
    }
};

QTEST_MAIN(TestFindBar)
#include "tst_findbar.moc"
