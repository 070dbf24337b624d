/*
 * Tests ChatTextView, the widget that shows chat lines. It turns the colour marks in raw lines
 * into per-character colours, using the table that belongs to the view's mode. Other tests cover
 * time stamps, the scrollback limit, the /clear command, the view font, forwarding of keys to the
 * input line, selection and clipboard, find, keeping the scroll position while lines arrive, and
 * drawing on light and dark palettes. ReadBack and Expected turn the view's formats and the
 * expected pieces into matching text and colour lists, which are compared whole. Reads call Flush
 * first, so lines added in one burst are in the document before they are checked.
 */
#include "ChatPane.h"
#include "chat/ChatColours.h"
#include "chat/ChatTextView.h"
#include "common/AppSettings.h"
#include "common/Clock.h"
#include <QApplication>
#include <QClipboard>
#include <QLineEdit>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// A settable time lets each time stamp row set the hour and minute the view stamps.
class FixedClock : public Clock {
public:
    QTime time{0, 0};
    QTime TimeOfDay() const override { return time; }
    int64_t Milliseconds() const override { return 0; }
};

using Mode = ChatTextView::Mode;

// A stretch of shown text and the colour it must be drawn in.
struct Piece {
    QString text;
    // A 24-bit RGB value with no alpha, which is the form ReadBack produces.
    QRgb colour;
};
using Pieces = QList<Piece>;

// The view's text read back character by character with the colour of its format; lines
// are separated by '\n'.
struct Shown {
    QString text;
    // One entry for each character of text, including a 0 for each line break.
    QList<QRgb> colours;
};

// Each line with the colour its formats give every character; lines end with '\n'.
Shown ReadBack(ChatTextView& view) {
    view.Flush();
    // Split gives an extra empty string after the last break, so the loop below goes by LineCount
    // instead.
    const QStringList texts = view.toPlainText().split('\n');
    Shown shown;
    for (int i = 0; i < view.LineCount(); ++i) {
        // Only text covered by a format range is read back, so characters outside every range
        // would be missing from the text.
        for (const QTextLayout::FormatRange& range : view.LineFormats(i)) {
            shown.text += texts.at(i).mid(range.start, range.length);
            for (int c = 0; c < range.length; ++c)
                shown.colours += range.format.foreground().color().rgb() & 0xffffff;
        }
        shown.text += '\n';
        // A line break always reads as black, which is why each expectation appends a newline
        // piece in kBlack.
        shown.colours += 0;
    }
    return shown;
}

QString Text(ChatTextView& view) {
    view.Flush();
    return view.toPlainText();
}

// Builds the text and the colour list from the pieces in the same shape ReadBack gives them.
Shown Expected(const Pieces& pieces) {
    Shown shown;
    for (const Piece& piece : pieces) {
        shown.text += piece.text;
        for (qsizetype i = 0; i < piece.text.size(); ++i)
            shown.colours += piece.colour;
    }
    return shown;
}

// Entries of the chat table: 0 black, 5 maroon, 9 blue, 12 yellow, 13 red and 14 magenta.
constexpr QRgb kBlack = 0x000000, kMaroon = 0x800000, kRed = 0xff0000, kBlue = 0x0000ff;
constexpr QRgb kYellow = 0xffff00, kMagenta = 0xff00ff;

} // namespace

// Lets a Pieces value be a QTest data column.
Q_DECLARE_METATYPE(Pieces)

class TestChatTextView : public QObject {
    Q_OBJECT
private slots:
    void ColourMarks_data();
    void ColourMarks();
    void ColourTables();
    void TimeStamps_data();
    void TimeStamps();
    void ScrollBack_data();
    void ScrollBack();
    void LoweredScrollBackTrimsAtOnce();
    void RaisedScrollBackKeepsTheOrder();
    void ClearCommand_data();
    void ClearCommand();
    void FontAppliesToAllText();
    void TypedKeysGoToTheInputLine();
    void LeftReleaseCopiesSelection();
    void DragSelectsAcrossLines();
    void SelectionSurvivesTrimming();
    void FindSelectsMatches();
    void StaysPutWhenScrolledUp_data();
    void StaysPutWhenScrolledUp();
    void InputLineKeysScrollTheView();
    void PaintsNewestLineInItsColours();
    void DarkPalette();

private:
    AppSettings settings;
    FixedClock clock;
};

void TestChatTextView::ColourMarks_data() {
    QTest::addColumn<Mode>("mode");
    QTest::addColumn<QByteArray>("line");
    QTest::addColumn<Pieces>("pieces");
    // The character before a mark takes the colour that the mark selects.
    QTest::newRow("error boom") << Mode::Channel
                                << QByteArray("\x0b"
                                              "13Error: \x0b"
                                              "5boom")
                                << Pieces{{"Error:", kRed}, {" boom", kMaroon}};
    // A leading zero is allowed, so "05" selects the same colour as "5".
    QTest::newRow("one digit") << Mode::Channel
                               << QByteArray("\x0b"
                                             "5x")
                               << Pieces{{"x", kMaroon}};
    QTest::newRow("two digits") << Mode::Channel
                                << QByteArray("\x0b"
                                              "05y")
                                << Pieces{{"y", kMaroon}};
    // At most two digits are read: "12" selects the colour and the 3 is shown. Entry 12 is yellow
    // in the chat table, and in the console table entries 12 and 14 are swapped, so the console
    // shows it magenta.
    QTest::newRow("third digit is text") << Mode::Channel
                                         << QByteArray("\x0b"
                                                       "123")
                                         << Pieces{{"3", kYellow}};
    QTest::newRow("third digit console") << Mode::Console
                                         << QByteArray("\x0b"
                                                       "123")
                                         << Pieces{{"3", kMagenta}};
    // Query views use the chat table, so 14 is magenta there; the console's swapped table makes it
    // yellow.
    QTest::newRow("14 in query") << Mode::Query
                                 << QByteArray("\x0b"
                                               "14x")
                                 << Pieces{{"x", kMagenta}};
    QTest::newRow("14 in console") << Mode::Console
                                   << QByteArray("\x0b"
                                                 "14x")
                                   << Pieces{{"x", kYellow}};
    // A number past the sixteen entries gives black.
    QTest::newRow("outside table") << Mode::Channel
                                   << QByteArray("\x0b"
                                                 "99x")
                                   << Pieces{{"x", kBlack}};
    // A mark with no digit after it gives black, which takes effect from the character before it,
    // so b and x are both black. The trailing mark row shows the same happens at the end of a
    // line.
    QTest::newRow("mark without digit") << Mode::Channel
                                        << QByteArray("\x0b"
                                                      "9ab\x0bx")
                                        << Pieces{{"a", kBlue}, {"bx", kBlack}};
    QTest::newRow("trailing mark") << Mode::Channel
                                   << QByteArray("\x0b"
                                                 "9ab\x0b")
                                   << Pieces{{"a", kBlue}, {"b", kBlack}};
    // Markup and entities are shown literally, not interpreted.
    QTest::newRow("markup is text") << Mode::Query << QByteArray("<b>x</b>&lt;")
                                    << Pieces{{"<b>x</b>&lt;", kBlack}};
}

void TestChatTextView::ColourMarks() {
    QFETCH(Mode, mode);
    QFETCH(QByteArray, line);
    QFETCH(Pieces, pieces);
    ChatTextView view(mode, settings, clock);
    view.AddLine(line);
    pieces.append({"\n", kBlack});
    const Shown shown = ReadBack(view);
    const Shown expected = Expected(pieces);
    QCOMPARE(shown.text, expected.text);
    QCOMPARE(shown.colours, expected.colours);
}

// The console table is the chat table with entries 12 and 14 swapped.
void TestChatTextView::ColourTables() {
    const QList<QRgb> chat = {0x000000, 0x000080, 0x008080, 0x008000, 0x808000, 0x800000, 0x800080, 0x808080,
                              0x505050, 0x0000ff, 0x00ffff, 0x00ff00, 0xffff00, 0xff0000, 0xff00ff, 0xffffff};
    QList<QRgb> console = chat;
    console.swapItemsAt(12, 14);
    for (const auto& [mode, table] : {std::pair{Mode::Channel, chat}, std::pair{Mode::Console, console}}) {
        ChatTextView view(mode, settings, clock);
        QByteArray line;
        Pieces pieces;
        // Two characters per colour: the second takes the next mark's colour.
        for (int number = 0; number < 16; ++number) {
            // For number 15, "b" takes table[(15 + 1) % 16] = table[0], which the closing mark 0
            // added after the loop provides.
            line += "\x0b" + QByteArray::number(number) + "ab";
            pieces.append({"a", table[number]});
            pieces.append({"b", table[(number + 1) % 16]});
        }
        line += "\x0b"
                "0";
        pieces.append({"\n", kBlack});
        // A view with no lines reads back no colours at all.
        QCOMPARE(ReadBack(view).colours.size(), 0);
        view.AddLine(line);
        QCOMPARE(ReadBack(view).colours, Expected(pieces).colours);
    }
}

// Stamps use the classic form: a 12-hour clock, hour 0 shown as 12, no leading zero on the hour,
// two-digit minutes, and a colon joined straight to the text.
void TestChatTextView::TimeStamps_data() {
    QTest::addColumn<QTime>("time");
    QTest::addColumn<QString>("shown");
    QTest::newRow("midnight hour") << QTime(0, 5) << "12:05:hello\n";
    QTest::newRow("morning") << QTime(9, 30) << "9:30:hello\n";
    QTest::newRow("afternoon") << QTime(15, 7) << "3:07:hello\n";
    QTest::newRow("noon") << QTime(12, 0) << "12:00:hello\n";
}

void TestChatTextView::TimeStamps() {
    QFETCH(QTime, time);
    QFETCH(QString, shown);
    AppSettings stamped;
    stamped.UseTimestamps = true;
    stamped.ClassicTimestamps = true;
    clock.time = time;
    for (Mode mode : {Mode::Channel, Mode::Query, Mode::Console}) {
        ChatTextView view(mode, stamped, clock);
        view.AddLine("hello");
        QCOMPARE(Text(view), shown);
        // The stamp is black even where a mark could colour the line.
        QCOMPARE(ReadBack(view).colours.first(), kBlack);
    }
}

void TestChatTextView::ScrollBack_data() {
    QTest::addColumn<int>("limit");
    QTest::addColumn<int>("appends");
    QTest::addColumn<bool>("oneBurst");
    QTest::addColumn<QString>("shown");
    QTest::newRow("last three of five") << 3 << 5 << false << "l3\nl4\nl5\n";
    QTest::newRow("last three of five, one burst") << 3 << 5 << true << "l3\nl4\nl5\n";
    QTest::newRow("under the limit") << 3 << 2 << false << "l1\nl2\n";
    // A limit of 0 or less keeps no lines at all, whether the lines come one by one or in one
    // burst.
    QTest::newRow("no scrollback") << 0 << 2 << false << "";
    QTest::newRow("negative") << -5 << 2 << true << "";
}

void TestChatTextView::ScrollBack() {
    QFETCH(int, limit);
    QFETCH(int, appends);
    QFETCH(bool, oneBurst);
    QFETCH(QString, shown);
    AppSettings limited;
    limited.ScrollBackLines = limit;
    ChatTextView view(Mode::Channel, limited, clock);
    for (int i = 1; i <= appends; ++i) {
        // The colour mark keeps its digit out of the shown text, so only "l" and the number
        // appear.
        view.AddLine("\x0b"
                     "4l" +
                     QByteArray::number(i));
        if (!oneBurst)
            view.Flush();
    }
    QCOMPARE(Text(view), shown);
}

// The view reads the settings object it was given each time it adds a line. After lowering the
// limit to 2, the next line trims the ten kept lines at once, leaving l10 and l11.
void TestChatTextView::LoweredScrollBackTrimsAtOnce() {
    AppSettings limited;
    ChatTextView view(Mode::Query, limited, clock);
    for (int i = 1; i <= 10; ++i)
        view.AddLine("l" + QByteArray::number(i));
    view.Flush();
    limited.ScrollBackLines = 2;
    view.AddLine("l11");
    QCOMPARE(Text(view), "l10\nl11\n");
}

// Only a channel view clears. A line that starts with /clear, even /clearall, empties the view and
// is neither shown nor announced through LineAdded. In a query or the console, or with a mark
// before it, the line is shown as text.
void TestChatTextView::ClearCommand_data() {
    QTest::addColumn<Mode>("mode");
    QTest::addColumn<QByteArray>("line");
    QTest::addColumn<QString>("shown");
    QTest::newRow("channel") << Mode::Channel << QByteArray("/clear") << "";
    QTest::newRow("channel, longer word") << Mode::Channel << QByteArray("/clearall x") << "";
    QTest::newRow("channel, mark first") << Mode::Channel
                                         << QByteArray("\x0b"
                                                       "1/clear")
                                         << "old\n/clear\n";
    QTest::newRow("query") << Mode::Query << QByteArray("/clear") << "old\n/clear\n";
    QTest::newRow("console") << Mode::Console << QByteArray("/clear") << "old\n/clear\n";
}

void TestChatTextView::ClearCommand() {
    QFETCH(Mode, mode);
    QFETCH(QByteArray, line);
    QFETCH(QString, shown);
    ChatTextView view(mode, settings, clock);
    view.AddLine("old");
    QSignalSpy added(&view, &ChatTextView::LineAdded);
    view.AddLine(line);
    QCOMPARE(Text(view), shown);
    QCOMPARE(added.size(), shown.isEmpty() ? 0 : 1);
    // The view goes on taking lines after a clear.
    view.AddLine("new");
    QCOMPARE(Text(view), shown + "new\n");
}

void TestChatTextView::FontAppliesToAllText() {
    ChatTextView view(Mode::Channel, settings, clock);
    // The default view font is Arial at 10 points.
    QCOMPARE(view.ViewFont().family(), "Arial");
    QCOMPARE(view.ViewFont().pointSizeF(), 10.0);
    view.AddLine("\x0b"
                 "4before \x0b"
                 "9more");
    // A size of -260 gives 13.0 points and a font that is neither bold nor italic.
    view.SetViewFont("Courier", -260);
    view.AddLine("");
    view.AddLine("\x0b"
                 "13after");
    view.Flush();
    QCOMPARE(view.ViewFont().family(), "Courier");
    QCOMPARE(view.ViewFont().pointSizeF(), 13.0);
    QVERIFY(!view.ViewFont().bold() && !view.ViewFont().italic());
    // The runs carry colours only, so every line is drawn in the view's font.
    int fragments = 0;
    for (int i = 0; i < view.LineCount(); ++i) {
        for (const QTextLayout::FormatRange& range : view.LineFormats(i)) {
            QVERIFY(!range.format.hasProperty(QTextFormat::FontFamilies));
            QVERIFY(!range.format.hasProperty(QTextFormat::FontPointSize));
            ++fragments;
        }
    }
    QCOMPARE(fragments, 3);
    QCOMPARE(Text(view), "before more\n\nafter\n");
}

void TestChatTextView::TypedKeysGoToTheInputLine() {
    QWidget window;
    auto* layout = new QVBoxLayout(&window);
    auto* view = new ChatTextView(Mode::Channel, settings, clock);
    auto* input = new QLineEdit;
    layout->addWidget(view);
    layout->addWidget(input);
    view->SetInputLine(input);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    view->AddLine("line");

    view->setFocus();
    // Printable keys typed while the view has focus land in the input line, and the focus moves
    // there.
    QTest::keyClicks(view, "a B");
    QCOMPARE(input->text(), "a B");
    QCOMPARE(QApplication::focusWidget(), input);

    view->setFocus();
    // End moves the focus to the input line but types nothing into it.
    QTest::keyClick(view, Qt::Key_End);
    QCOMPARE(input->text(), "a B");
    QCOMPARE(QApplication::focusWidget(), input);
}

void TestChatTextView::LeftReleaseCopiesSelection() {
    ChatTextView view(Mode::Channel, settings, clock);
    view.show();
    QVERIFY(QTest::qWaitForWindowExposed(&view));
    view.AddLine("\x0b"
                 "5copy me");
    view.Flush();
    QApplication::clipboard()->setText("before");
    // A click with nothing selected leaves the clipboard alone.
    QTest::mouseClick(view.viewport(), Qt::LeftButton);
    QCOMPARE(QApplication::clipboard()->text(), "before");
    view.selectAll();
    QTest::mouseRelease(view.viewport(), Qt::LeftButton);
    // Releasing the left button over a selection copies it, including the selected line break.
    QCOMPARE(QApplication::clipboard()->text(), "copy me\n");
}

void TestChatTextView::RaisedScrollBackKeepsTheOrder() {
    AppSettings limited;
    limited.ScrollBackLines = 3;
    ChatTextView view(Mode::Channel, limited, clock);
    for (int i = 1; i <= 5; ++i)
        view.AddLine("l" + QByteArray::number(i));
    // Five lines at a limit of 3 leave l3 to l5. With the limit raised to 5, three more lines make
    // six, and trimming the oldest leaves l4 to l8, still in order.
    limited.ScrollBackLines = 5;
    for (int i = 6; i <= 8; ++i)
        view.AddLine("l" + QByteArray::number(i));
    QCOMPARE(Text(view), "l4\nl5\nl6\nl7\nl8\n");
}

namespace {
// A shown channel view with big text, so that lines and characters are easy to hit.
struct ShownView {
    ChatTextView view;
    ShownView(const AppSettings& settings, const Clock& clock) : view(Mode::Channel, settings, clock) {
        // A size of 400 makes the lines tall, so that a point on a given line is easy to hit.
        view.SetViewFont("DejaVu Sans", 400);
        view.resize(600, 300);
        view.show();
    }
    // A point on line `row` (0 at the top), at x.
    QPoint At(int row, int x) const {
        const int spacing = view.fontMetrics().lineSpacing();
        // The point is 4 pixels below the top, then row line spacings down, then half a spacing
        // more, which puts it in the middle of the line.
        return QPoint(x, 4 + row * spacing + spacing / 2);
    }
};
} // namespace

void TestChatTextView::DragSelectsAcrossLines() {
    ShownView shown(settings, clock);
    ChatTextView& view = shown.view;
    QVERIFY(QTest::qWaitForWindowExposed(&view));
    for (const char* line : {"first line",
                             "\x0b"
                             "5second line",
                             "third line"})
        view.AddLine(line);
    view.Flush();
    QTest::mousePress(view.viewport(), Qt::LeftButton, {}, shown.At(0, 1));
    // The release at x 590 is still inside the third line, so the selection and the clipboard end
    // without a line break.
    QTest::mouseRelease(view.viewport(), Qt::LeftButton, {}, shown.At(2, 590));
    QCOMPARE(QApplication::clipboard()->text(), "first line\nsecond line\nthird line");
    QCOMPARE(view.SelectedText(), "first line\nsecond line\nthird line");
}

void TestChatTextView::SelectionSurvivesTrimming() {
    AppSettings limited;
    limited.ScrollBackLines = 3;
    ChatTextView view(Mode::Query, limited, clock);
    // Limit 3 with three lines: the view is full.
    for (const char* line : {"one", "two", "three"})
        view.AddLine(line);
    view.selectAll();
    QCOMPARE(view.SelectedText(), "one\ntwo\nthree\n");
    // The selection ends after the last line's break: lines after it are not selected, and
    // lines that drop out of the scrollback leave it.
    view.AddLine("four");
    QCOMPARE(view.SelectedText(), "two\nthree\n");
    // Clearing the view also drops the selection.
    view.Clear();
    QCOMPARE(view.SelectedText(), QString());
}

void TestChatTextView::FindSelectsMatches() {
    ChatTextView view(Mode::Query, settings, clock);
    for (const char* line : {"a dragon", "no match",
                             "\x0b"
                             "4DRAGON here"})
        view.AddLine(line);
    // Matching ignores case and colour marks. Each search starts from the current selection, and a
    // forward search past the last match fails without wrapping round.
    QVERIFY(view.Find("dragon"));
    QCOMPARE(view.SelectedText(), "dragon");
    QVERIFY(view.Find("dragon"));
    QCOMPARE(view.SelectedText(), "DRAGON");
    QVERIFY(!view.Find("dragon"));
    // Searching backward from the DRAGON selection finds the first line again.
    QVERIFY(view.Find("dragon", {.backward = true}));
    QCOMPARE(view.SelectedText(), "dragon");
    QVERIFY(!view.Find("wyvern"));
}

namespace {
int CountPixels(const QImage& image, QRgb colour) {
    int count = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            count += (image.pixel(x, y) & 0xffffff) == (colour & 0xffffff);
    return count;
}
QImage TopHalf(ChatTextView& view) {
    const QImage image = view.viewport()->grab().toImage();
    // Only the top half is compared between grabs.
    return image.copy(0, 0, image.width(), image.height() / 2);
}
QByteArray NumberedLine(int i) {
    return "line " + QByteArray::number(i) + " of the evening's chat";
}
} // namespace

// Scrolled up, the view shows the same text however many lines arrive, also when the oldest
// lines drop out of the scrollback; the mark says that lines wait below, and going to the
// bottom (Ctrl+End in the input line, or a click on the mark) follows again.
void TestChatTextView::StaysPutWhenScrolledUp_data() {
    QTest::addColumn<int>("limit");
    QTest::addColumn<int>("before");
    QTest::addColumn<int>("pagesUp");
    QTest::addColumn<int>("arriving");
    QTest::addColumn<bool>("clickMark");
    QTest::addColumn<bool>("sameText");
    QTest::newRow("1000 lines arrive") << 5000 << 200 << 2 << 1000 << false << true;
    // The ring is already full at 800 lines. The 300 new lines push out the 300 oldest while the
    // shown text stays the same, and going to the bottom uses a click on the mark.
    QTest::newRow("ring drops lines") << 800 << 800 << 3 << 300 << true << true;
    // The lines in view drop out: the oldest that are left take their place.
    QTest::newRow("scrolled to the top of a full ring") << 800 << 800 << 100 << 200 << false << false;
}

// The line count is capped by the limit: 5000 with 1200 lines gives 1200, and 800 with 1100 or
// 1000 lines gives 800.
void TestChatTextView::StaysPutWhenScrolledUp() {
    QFETCH(int, limit);
    QFETCH(int, before);
    QFETCH(int, pagesUp);
    QFETCH(int, arriving);
    QFETCH(bool, clickMark);
    QFETCH(bool, sameText);
    AppSettings limited;
    limited.ScrollBackLines = limit;
    ChatPane pane(limited, clock);
    ChatTextView& view = *pane.view;
    QVERIFY(QTest::qWaitForWindowExposed(&pane.window));
    pane.AddLines(0, before, NumberedLine);
    QVERIFY(view.IsFollowing());
    // The page keys are sent to the input line, not to the view.
    for (int page = 0; page < pagesUp; ++page)
        QTest::keyClick(pane.input, Qt::Key_PageUp);
    QVERIFY(!view.IsFollowing() && !view.NewLinesBelow());
    const QImage shown = TopHalf(view);

    pane.AddLines(before, before + arriving, NumberedLine);
    QCOMPARE(TopHalf(view) == shown, sameText);
    QVERIFY(!view.IsFollowing() && view.NewLinesBelow());
    QCOMPARE(view.LineCount(), std::min(limit, before + arriving));

    // The new-lines mark is the view's tool button.
    if (clickMark)
        QTest::mouseClick(view.findChild<QToolButton*>(), Qt::LeftButton);
    else
        QTest::keyClick(pane.input, Qt::Key_End, Qt::ControlModifier);
    QVERIFY(view.IsFollowing() && !view.NewLinesBelow());
    pane.AddLines(0, 1, [](int) {
        return QByteArray("\x0b"
                          "13NEWEST");
    });
    // After going to the bottom, the red NEWEST line must be drawn on screen, which proves the
    // view follows new lines again.
    QVERIFY(CountPixels(view.viewport()->grab().toImage(), kRed) > 30);
}

// PageUp, PageDown, Ctrl+Home and Ctrl+End in the input line move the view and leave the
// typed text and the focus alone; scrolling back to the bottom by hand follows again.
void TestChatTextView::InputLineKeysScrollTheView() {
    ChatPane pane(settings, clock);
    ChatTextView& view = *pane.view;
    QVERIFY(QTest::qWaitForWindowExposed(&pane.window));
    pane.AddLines(0, 300, NumberedLine);
    QTest::keyClicks(pane.input, "half typed");
    QScrollBar* bar = view.verticalScrollBar();
    // Added lines leave the view at the bottom, so this value is the bar's bottom position.
    const int bottom = bar->value();
    QTest::keyClick(pane.input, Qt::Key_PageUp);
    // The size of one page is measured from a real PageUp, and must be more than 3 steps of the
    // bar.
    const int page = bottom - bar->value();
    QVERIFY(page > 3);
    QTest::keyClick(pane.input, Qt::Key_Home, Qt::ControlModifier);
    QCOMPARE(bar->value(), bar->minimum());
    QTest::keyClick(pane.input, Qt::Key_PageDown);
    // PageDown from the top moves by that same page.
    QCOMPARE(bar->value(), bar->minimum() + page);
    QCOMPARE(pane.input->text(), "half typed");
    QCOMPARE(QApplication::focusWidget(), pane.input);
    pane.AddLines(300, 301, NumberedLine);
    QVERIFY(view.NewLinesBelow());
    // Dragging the bar to the bottom by hand, with no key, starts following again and clears the
    // mark.
    bar->setValue(bar->maximum());
    QVERIFY(view.IsFollowing() && !view.NewLinesBelow());
}

void TestChatTextView::PaintsNewestLineInItsColours() {
    ShownView shown(settings, clock);
    ChatTextView& view = shown.view;
    QVERIFY(QTest::qWaitForWindowExposed(&view));
    // Far more lines than fit: only the newest, at the bottom, is red.
    for (int i = 0; i < 200; ++i)
        view.AddLine("\x0b"
                     "3older line " +
                     QByteArray::number(i));
    view.AddLine("\x0b"
                 "13NEWEST");
    view.Flush();
    const QImage image = view.viewport()->grab().toImage();
    QVERIFY(CountPixels(image, kRed) > 50);
    // The top-right pixel must be the palette's Base colour, so the background is drawn from the
    // palette.
    QCOMPARE(image.pixel(image.width() - 1, 0) & 0xffffff,
             view.palette().color(QPalette::Base).rgb() & 0xffffff);
}

void TestChatTextView::DarkPalette() {
    ShownView shown(settings, clock);
    ChatTextView& view = shown.view;
    QPalette dark = view.palette();
    dark.setColor(QPalette::Base, QColor(0x20, 0x20, 0x24));
    dark.setColor(QPalette::Text, QColor(0xe0, 0xe0, 0xe0));
    view.setPalette(dark);
    QVERIFY(QTest::qWaitForWindowExposed(&view));
    QByteArray line = "plain";
    // Range 0 is the unmarked start and range n carries colour n, which is how formats.at(number)
    // is read below.
    for (int number = 1; number < 16; ++number)
        line += "\x0b" + QByteArray::number(number) + "xx";
    view.AddLine(line);
    view.Flush();
    const QList<QTextLayout::FormatRange> formats = view.LineFormats(0);
    // Colour 0 is the theme's text colour; the others keep their hue and can be read.
    QCOMPARE(formats.first().format.foreground().color(), QColor(0xe0, 0xe0, 0xe0));
    for (int number = 1; number < 16; ++number) {
        const QColor drawn = formats.at(number).format.foreground().color();
        const QColor table = MarkColour(number, ColourTable::Chat);
        // The hue may differ by one degree, and each colour must reach a contrast ratio of 4.5
        // against the dark Base.
        QVERIFY(qAbs(drawn.hslHue() - table.hslHue()) <= 1);
        QVERIFY2(ContrastRatio(drawn, dark.color(QPalette::Base)) >= 4.5, qPrintable(drawn.name()));
    }
    const QImage image = view.viewport()->grab().toImage();
    // The background pixel is the dark Base colour, 0x202024.
    QCOMPARE(image.pixel(image.width() - 1, 0) & 0xffffff, 0x202024u);
    QVERIFY(CountPixels(image, 0xe0e0e0) > 20);
    // On a light theme the table's own colours are drawn.
    view.setPalette(QPalette(Qt::white));
    const QPalette light = view.palette();
    QCOMPARE(view.LineFormats(0).at(1).format.foreground().color(), MarkColour(1, ColourTable::Chat));
    QCOMPARE(view.LineFormats(0).at(8).format.foreground().color(), MarkColour(8, ColourTable::Chat));
    // Colour 0 follows the palette's Text colour on a light theme as well.
    QCOMPARE(view.LineFormats(0).first().format.foreground().color(), light.color(QPalette::Text));
}

// Widgets need the full application, which also provides the clipboard used by the selection
// tests.
QTEST_MAIN(TestChatTextView)
#include "tst_chattextview.moc"
