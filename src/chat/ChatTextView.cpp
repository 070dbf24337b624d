/*
 * Shows chat lines drawn by hand in a scroll area, with colours, selection, find and a mark for
 * unseen lines. AddLine stores each line's text and colour runs under the scroll-back limit, and
 * one queued Flush per burst resets the scroll range and repaints. Lines are addressed by serial
 * numbers, which hold as old lines drop. Layouts are cached by serial for the current width and
 * trimmed to the lines in view on each paint. The scroll bar's value is the bottom line's index,
 * and following pins it to the newest line.
 */
#include "chat/ChatTextView.h"
#include "chat/ChatColours.h"
#include "chat/FindBar.h"
#include "common/AppSettings.h"
#include "common/Clock.h"
#include "common/ColourMarks.h"
#include "common/TimeStamp.h"
#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QKeyEvent>
#include <QMenu>
#include <QPainter>
#include <QScrollBar>
#include <QTextBoundaryFinder>
#include <QToolButton>
#include <algorithm>
#include <climits>

namespace {

constexpr int kMargin = 4; // pixels between the text and the view's edges
// Behind every match of the find bar's text while "Highlight all" is on: amber, light enough
// on a light theme and dark enough on a dark one to keep every text colour readable.
constexpr QRgb kHighlightColour = qRgba(255, 190, 0, 110);

// Rounded up to whole pixels, so lines stacked by Placement never share a fractional row and y
// stays an int.
int LayoutHeight(const QTextLayout& layout) {
    return qCeil(layout.boundingRect().height());
}

} // namespace

ChatTextView::ChatTextView(Mode mode, const AppSettings& settings, const Clock& clock, QWidget* parent)
    : QAbstractScrollArea(parent), mode(mode), settings(settings), clock(clock),
      copyAction(new QAction(tr("&Copy"), this)), clearAction(new QAction(tr("Cl&ear"), this)),
      newLinesMark(new QToolButton(viewport())) {
    setFocusPolicy(Qt::StrongFocus);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    viewport()->setAttribute(Qt::WA_OpaquePaintEvent);
    viewport()->setCursor(Qt::IBeamCursor);
    UpdateColours();
    // 200 twips is 10 points, as SetViewFont divides by 20.
    SetViewFont(QStringLiteral("Arial"), 200);

    newLinesMark->setText(tr("\u25BC New lines below"));
    newLinesMark->setToolTip(tr("Scroll to the newest line"));
    newLinesMark->setFocusPolicy(Qt::NoFocus);
    newLinesMark->setCursor(Qt::PointingHandCursor);
    newLinesMark->hide();
    connect(newLinesMark, &QToolButton::clicked, this, &ChatTextView::ScrollToEnd);
    connect(verticalScrollBar(), &QScrollBar::valueChanged, this, &ChatTextView::OnScrolled);

    connect(copyAction, &QAction::triggered, this, &ChatTextView::copy);
    connect(clearAction, &QAction::triggered, this, &ChatTextView::Clear);
    addAction(copyAction);
    if (mode != Mode::Query)
        addAction(clearAction);
}

ChatTextView::~ChatTextView() = default;

void ChatTextView::AddLine(const QByteArray& text) {
    // In a channel, a line beginning with /clear empties the view and is neither shown nor logged.
    if (mode == Mode::Channel && text.startsWith("/clear")) {
        Clear();
        return;
    }
    // The log gets the line as given, before the stamp and the colour-0 prefix are added.
    if (lineLog)
        lineLog(text);
    // Every line starts in colour 0; the stamp stands before that first mark.
    QByteArray working = QByteArray(1, kColourMark) + "00" + text;
    if (settings.UseTimestamps) {
        // Reading the time of day costs a system call; the lines of one burst share it.
        if (burstStamp.isEmpty())
            burstStamp = ChatTimeStamp(clock.TimeOfDay(), settings.ClassicTimestamps);
        working.prepend(burstStamp);
    }
    lines.Append(ParseColourText(working), ScrollBackLimit());
    // Scrolled away from the newest line, the first new line shows the mark; while it is already
    // shown, later lines skip the overlay layout.
    if (!following && newLinesMark->isHidden()) {
        newLinesMark->show();
        LayOutOverlays();
    }
    // Only the first line of a burst queues Flush; the rest find flushPending set, so the scroll
    // range and repaint are done once, when control returns to the event loop.
    if (!flushPending) {
        flushPending = true;
        QMetaObject::invokeMethod(this, &ChatTextView::Flush, Qt::QueuedConnection);
    }
    emit LineAdded();
}

void ChatTextView::Flush() {
    flushPending = false;
    // The next burst reads the clock afresh; the lines of this burst keep the stamp they got.
    burstStamp.clear();
    // New text brings the end into view while the view follows; otherwise the same line stays
    // at the bottom.
    UpdateScrollRange();
    viewport()->update();
    if (findBar && findBar->isVisible())
        findBar->Refresh();
}

void ChatTextView::Clear() {
    lines.Clear();
    anchor = caret = {};
    // With no lines left the view follows again, so new lines appear at the bottom.
    following = true;
    newLinesMark->hide();
    ForgetLayouts();
    UpdateScrollRange();
    viewport()->update();
}

void ChatTextView::HighlightNewestLine() {
    if (lines.Size() == 0)
        return;
    lines.At(lines.Size() - 1).highlighted = true;
    viewport()->update();
}

int ChatTextView::ScrollBackLimit() const {
    // The setting is held within 0..INT_MAX-1: -5 is passed as 0, INT_MAX as INT_MAX-1.
    return std::clamp(settings.ScrollBackLines, 0, INT_MAX - 1);
}

// The height is in twentieths of a point with its sign ignored: 200 or -200 give 10 pt, and 0
// becomes 1 twip, 0.05 pt. The face name is cut to 31 characters, and bold and italic are always
// cleared.
void ChatTextView::SetViewFont(const QString& face, int heightTwips) {
    QFont viewFont(face.left(31));
    viewFont.setPointSizeF(std::max(1, std::abs(heightTwips)) / 20.0);
    viewFont.setBold(false);
    viewFont.setItalic(false);
    setFont(viewFont); // every line is laid out again in it
}

QString ChatTextView::toPlainText() const {
    QString text;
    // Every line, the last included, ends with a newline.
    for (int i = 0; i < lines.Size(); ++i)
        text += lines.At(i).text + '\n';
    return text;
}

// Lays the line's colour runs end to end as format ranges: runs of 3 and 5 characters give [0,3)
// and [3,8). A colour of 16 or more is drawn in colour 0.
QList<QTextLayout::FormatRange> ChatTextView::LineFormats(int index) const {
    QList<QTextLayout::FormatRange> ranges;
    int start = 0;
    for (const ColourRun& run : lines.At(index).runs) {
        ranges.append({start, run.length, formats[run.colour < 16 ? run.colour : 0]});
        start += run.length;
    }
    return ranges;
}

QTextLayout& ChatTextView::Layout(int index) const {
    // The wrap width is the viewport less both margins, at least 1; when it changes, every cached
    // layout is stale and dropped.
    const int width = std::max(1, viewport()->width() - 2 * kMargin);
    if (width != layoutWidth) {
        layouts.clear();
        layoutWidth = width;
    }
    // Keyed by serial, not index, so an entry stays with its line when older lines drop and
    // indices shift; operator[] makes an empty slot to fill.
    std::unique_ptr<LaidOutLine>& laidOut = layouts[lines.FirstSerial() + index];
    if (laidOut)
        return laidOut->layout;
    laidOut = std::make_unique<LaidOutLine>(lines.At(index).text, font(), viewport());
    QTextLayout* layout = &laidOut->layout;
    // Laid out as one run of text, shaped once; the colours are applied to its glyphs.
    layout->setCacheEnabled(true);
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout->setTextOption(option);
    layout->beginLayout();
    qreal y = 0;
    // Each row takes the full width and sits under the last, so the layout's bounding height is
    // the sum of its rows.
    for (QTextLine line = layout->createLine(); line.isValid(); line = layout->createLine()) {
        line.setLineWidth(width);
        line.setPosition(QPointF(0, y));
        y += line.height();
    }
    layout->endLayout();
    return *layout;
}

// Which lines are in view and at what top y, ordered top to bottom. Lines stack upward from
// BottomIndex, starting at the bottom margin, until the top edge is passed, so the first line
// placed may start above the viewport.
QList<ChatTextView::Placed> ChatTextView::Placement() const {
    QList<Placed> placed;
    const int count = lines.Size();
    if (count == 0)
        return placed;
    const int height = viewport()->height();
    int y = height - kMargin;
    int index = BottomIndex();
    for (; index >= 0 && y > 0; --index) {
        y -= LayoutHeight(Layout(index));
        placed.prepend({index, y});
    }
    // If lines remain above, or the stack reaches the top margin, the bottom-anchored placement
    // stands. For example, a 100-pixel viewport with two 20-pixel lines ends at y=56 with none
    // left, so they are placed again at 4 and 24, with later lines below while room lasts.
    if (index >= 0 || y <= kMargin)
        return placed;
    // Everything up to the named line fits: the first lines stand at the top instead.
    placed.clear();
    y = kMargin;
    for (index = 0; index < count && y < height; ++index) {
        placed.append({index, y});
        y += LayoutHeight(Layout(index));
    }
    return placed;
}

void ChatTextView::paintEvent(QPaintEvent* event) {
    QPainter painter(viewport());
    painter.fillRect(event->rect(), palette().color(QPalette::Base));
    const QList<Placed> placed = Placement();
    // The selection's ends in serial order, as the caret may stand before the anchor.
    const auto [from, to] = std::minmax(anchor, caret);
    for (const Placed& line : placed) {
        const qint64 serial = lines.FirstSerial() + line.index;
        int start = 0, end = 0;
        // A line inside the selection is selected to one past its text, which FillRange draws as
        // the line break.
        if (HasSelection() && serial >= from.line && serial <= to.line) {
            start = serial == from.line ? from.column : 0;
            end = serial == to.line ? to.column : int(lines.At(line.index).text.size()) + 1;
        }
        const QPointF origin(kMargin, line.top);
        if (lines.At(line.index).highlighted)
            painter.fillRect(QRect(0, line.top, viewport()->width(), LayoutHeight(Layout(line.index))),
                             MentionBackground(palette()));
        if (!highlight.isEmpty()) {
            const QString& text = lines.At(line.index).text;
            // Each search starts after the last match, so overlapping matches are marked once:
            // "aa" in "aaa" fills only 0..2.
            for (qsizetype at = text.indexOf(highlight, 0, highlightCase); at >= 0;
                 at = text.indexOf(highlight, at + highlight.size(), highlightCase))
                FillRange(painter, Layout(line.index), origin, int(at), int(at + highlight.size()),
                          QColor::fromRgba(kHighlightColour));
        }
        DrawLine(painter, line.index, origin, start, end);
    }
    // Only the lines in view keep their layouts.
    const qint64 first = placed.isEmpty() ? 0 : lines.FirstSerial() + placed.first().index;
    const qint64 last = placed.isEmpty() ? -1 : lines.FirstSerial() + placed.last().index;
    std::erase_if(layouts,
                  [first, last](const auto& entry) { return entry.first < first || entry.first > last; });
}

void ChatTextView::DrawLine(QPainter& painter, int index, QPointF origin, int start, int end) const {
    const QTextLayout& layout = Layout(index);
    LaidOutLine& laidOut = *layouts.at(lines.FirstSerial() + index);
    const QList<QTextLayout::FormatRange> ranges = LineFormats(index);
    // With no selection in this line, the glyph runs of each colour range are gathered once and
    // kept with the layout, so repaints only draw them.
    if (end <= start) {
        if (laidOut.glyphs.isEmpty()) {
            for (const QTextLayout::FormatRange& range : ranges)
                for (const QGlyphRun& run : layout.glyphRuns(range.start, range.length))
                    laidOut.glyphs.append({run, range.format.foreground().color()});
        }
        for (const auto& [run, colour] : laidOut.glyphs) {
            painter.setPen(colour);
            painter.drawGlyphRun(origin, run);
        }
        return;
    }
    FillRange(painter, layout, origin, start, end, palette().brush(QPalette::Highlight));
    const QColor highlighted = palette().color(QPalette::HighlightedText);
    // Each colour range is cut at the selection bounds into before, inside and after pieces, and
    // the inside is drawn in the highlighted text colour. For example, range [0,10) with selection
    // 4..7 gives cuts 0, 4, 7, 10; empty pieces are skipped.
    for (const QTextLayout::FormatRange& range : ranges) {
        const int rangeEnd = range.start + range.length;
        const int cuts[] = {range.start, std::clamp(start, range.start, rangeEnd),
                            std::clamp(end, range.start, rangeEnd), rangeEnd};
        for (int piece = 0; piece < 3; ++piece) {
            if (cuts[piece + 1] <= cuts[piece])
                continue;
            painter.setPen(piece == 1 ? highlighted : range.format.foreground().color());
            for (const QGlyphRun& run : layout.glyphRuns(cuts[piece], cuts[piece + 1] - cuts[piece]))
                painter.drawGlyphRun(origin, run);
        }
    }
}

// Fills the part of [start, end) that lies on each visual row, one rectangle per row, at the
// layout's origin.
void ChatTextView::FillRange(QPainter& painter, const QTextLayout& layout, QPointF origin, int start, int end,
                             const QBrush& brush) const {
    const int size = int(layout.text().size());
    for (int i = 0; i < layout.lineCount(); ++i) {
        const QTextLine row = layout.lineAt(i);
        const int rowEnd = row.textStart() + row.textLength();
        const int left = std::max(start, row.textStart());
        const int right = std::min(end, rowEnd);
        // An end past the text marks the selected line break, drawn on the last row as a space's
        // width; it also lets an empty line, where left equals right, show as selected.
        const bool lineBreak = end > size && i == layout.lineCount() - 1;
        if (left > right || (left == right && !lineBreak))
            continue;
        const qreal x1 = row.cursorToX(left);
        const qreal x2 =
            row.cursorToX(right) + (lineBreak ? fontMetrics().horizontalAdvance(QLatin1Char(' ')) : 0);
        painter.fillRect(QRectF(origin.x() + x1, origin.y() + row.y(), x2 - x1, row.height()), brush);
    }
}

// The index of the line drawn at the bottom: the newest while following (0 with no lines), else
// the remembered serial turned into an index. FirstSerial 100 and bottomSerial 150 give 50; a
// dropped line clamps to 0.
int ChatTextView::BottomIndex() const {
    const int last = lines.Size() - 1;
    if (following || last < 0)
        return std::max(last, 0);
    return int(std::clamp<qint64>(bottomSerial - lines.FirstSerial(), 0, last));
}

void ChatTextView::OnScrolled(int value) {
    // Range and value set by UpdateScrollRange are not the player's doing and must not rewrite
    // following or bottomSerial.
    if (syncingBar)
        return;
    // Moved by the player (or a search): at the bottom the view follows again.
    following = value >= verticalScrollBar()->maximum();
    // The value counts from the first serial when the range was set, so adding it gives the bottom
    // line's serial, which holds after older lines drop.
    bottomSerial = barFirstSerial + value;
    if (following)
        newLinesMark->hide();
}

bool ChatTextView::NewLinesBelow() const {
    return !newLinesMark->isHidden();
}

void ChatTextView::ScrollToEnd() {
    // Flushes first, so the range takes in the lines of a burst not yet flushed.
    Flush();
    verticalScrollBar()->setValue(verticalScrollBar()->maximum());
}

void ChatTextView::UpdateScrollRange() {
    QScrollBar* bar = verticalScrollBar();
    const int last = std::max(0, lines.Size() - 1);
    const int height = viewport()->height();
    const int lineSpacing = std::max(1, fontMetrics().lineSpacing());
    // A few lines that all fit need no scroll bar; laying them out costs nothing extra, as
    // they are all in view.
    int fitting = 0;
    // A cheap check comes first; only when every line could fit at one row each are the real
    // heights summed with both margins. Three 15-pixel layouts in a 100-pixel viewport give 8+45 =
    // 53, which fits, so the range is 2..2 with no travel.
    if (qint64(lines.Size()) * lineSpacing <= height) {
        int y = 2 * kMargin;
        for (int index = 0; index < lines.Size(); ++index)
            y += LayoutHeight(Layout(index));
        fitting = y <= height ? last : 0;
    }
    syncingBar = true;
    barFirstSerial = lines.FirstSerial();
    bar->setRange(fitting, last);
    // One page is the rows that fit the height: 100 pixels at 15 gives 6.
    bar->setPageStep(std::max(1, height / lineSpacing));
    bar->setValue(BottomIndex());
    syncingBar = false;
    if (bar->value() >= bar->maximum()) {
        // Everything below is in view (or all lines fit): nothing is waiting there.
        following = true;
        newLinesMark->hide();
    }
}

void ChatTextView::ForgetLayouts() {
    layouts.clear();
    // -1 never equals a real width, which is at least 1.
    layoutWidth = -1;
}

void ChatTextView::UpdateColours() {
    const std::array<QColor, 16> colours =
        ChatColours(mode == Mode::Console ? ColourTable::Console : ColourTable::Chat, palette());
    for (size_t number = 0; number < formats.size(); ++number)
        formats[number].setForeground(colours[number]);
}

// Height decides which lines fit, so the range is set again; a new width is caught by Layout.
void ChatTextView::resizeEvent(QResizeEvent* event) {
    QAbstractScrollArea::resizeEvent(event);
    LayOutOverlays();
    UpdateScrollRange();
}

// The find bar stands in the margin above the viewport, the mark in the viewport's bottom
// right corner.
void ChatTextView::LayOutOverlays() {
    const QRect area = viewport()->geometry();
    if (findBar && findBar->isVisible())
        findBar->setGeometry(area.left(), area.top() - findBar->height(), area.width(), findBar->height());
    newLinesMark->adjustSize();
    // The mark stays in the viewport's bottom-right corner, clamped to 0 when the viewport is
    // smaller than it.
    newLinesMark->move(std::max(0, area.width() - newLinesMark->width() - kMargin),
                       std::max(0, area.height() - newLinesMark->height() - kMargin));
    newLinesMark->raise();
}

void ChatTextView::OpenFindBar() {
    if (!findBar) {
        findBar = new FindBar(*this, this);
        connect(findBar, &FindBar::Closed, this, &ChatTextView::CloseFindBar);
    }
    if (findBar->isHidden()) {
        findBar->resize(findBar->width(), findBar->sizeHint().height());
        setViewportMargins(0, findBar->height(), 0, 0);
        findBar->show();
        LayOutOverlays();
        UpdateScrollRange();
    }
    // A selection within one line is what the player most likely wants to find.
    const QString selected = SelectedText();
    // A selection spanning a line break leaves the bar's text empty.
    findBar->Activate(selected.contains('\n') ? QString() : selected);
}

void ChatTextView::CloseFindBar() {
    if (!findBar || findBar->isHidden())
        return;
    // The focus moves first: hiding the focused field would pass it on as a Tab does, and an
    // input line that gets it that way selects all its text, which the next key would replace.
    if (inputLine)
        inputLine->setFocus(Qt::OtherFocusReason);
    else
        setFocus(Qt::OtherFocusReason);
    findBar->hide();
    SetHighlight(QString(), false);
    setViewportMargins(0, 0, 0, 0);
    LayOutOverlays();
    UpdateScrollRange();
}

void ChatTextView::changeEvent(QEvent* event) {
    QAbstractScrollArea::changeEvent(event);
    switch (event->type()) {
    // Formats are recoloured, and layouts go with the glyph colours gathered in them.
    case QEvent::PaletteChange:
        UpdateColours();
        ForgetLayouts();
        viewport()->update();
        break;
    case QEvent::FontChange:
    case QEvent::StyleChange:
        ForgetLayouts();
        UpdateScrollRange();
        viewport()->update();
        break;
    default:
        break;
    }
}

// Maps a viewport point to serial and column. A point above a placed line's top gives that line's
// start. Below a line it moves on, but the last placed line takes any point below. Within the
// line, the row under y, or its last row, gives the column. Nothing placed gives the end serial.
ChatTextView::TextPoint ChatTextView::PointAt(const QPoint& pos) const {
    const QList<Placed> placed = Placement();
    if (placed.isEmpty())
        return {lines.EndSerial(), 0};
    for (const Placed& line : placed) {
        const QTextLayout& layout = Layout(line.index);
        const qint64 serial = lines.FirstSerial() + line.index;
        if (pos.y() < line.top)
            return {serial, 0};
        if (pos.y() >= line.top + LayoutHeight(layout) && &line != &placed.last())
            continue;
        for (int i = 0; i < layout.lineCount(); ++i) {
            const QTextLine row = layout.lineAt(i);
            if (pos.y() < line.top + row.y() + row.height() || i == layout.lineCount() - 1)
                return {serial, row.xToCursor(pos.x() - kMargin)};
        }
    }
    return {lines.EndSerial(), 0};
}

// Text from the ordered anchor to caret, limited to the stored lines; a stop past a line's end
// adds its newline. From column 1 of "abc" to column 2 of "defg" gives "bc", a newline, then "de".
QString ChatTextView::SelectedText() const {
    const auto [from, to] = std::minmax(anchor, caret);
    QString text;
    const qint64 end = std::min(to.line + 1, lines.EndSerial());
    for (qint64 serial = std::max(from.line, lines.FirstSerial()); serial < end; ++serial) {
        const QString& line = lines.At(int(serial - lines.FirstSerial())).text;
        const int start = serial == from.line ? from.column : 0;
        const int stop = serial == to.line ? to.column : int(line.size()) + 1; // past the end: the line break
        if (start > line.size())
            continue;
        text += line.mid(start, std::min<qsizetype>(stop, line.size()) - start);
        if (stop > line.size())
            text += '\n';
    }
    return text;
}

void ChatTextView::copy() {
    if (HasSelection())
        QGuiApplication::clipboard()->setText(SelectedText());
}

// A caret one past the newest line puts every line break in the selection, the last one's
// included.
void ChatTextView::selectAll() {
    anchor = {lines.FirstSerial(), 0};
    caret = {lines.EndSerial(), 0};
    viewport()->update();
}

bool ChatTextView::Find(const QString& text, FindOptions options) {
    const int count = lines.Size();
    if (text.isEmpty() || count == 0)
        return false;
    const Qt::CaseSensitivity cs = options.matchCase ? Qt::CaseSensitive : Qt::CaseInsensitive;
    const bool backward = options.backward;
    // Where the search starts: the selection, or the lines in view.
    TextPoint start;
    if (HasSelection()) {
        const auto [from, to] = std::minmax(anchor, caret);
        // Forward starts from the selection's end unless fromSelectionStart is set, backward from
        // its start, so a repeated search finds the next match rather than the same one.
        start = backward || options.fromSelectionStart ? from : to;
    } else {
        const QList<Placed> placed = Placement();
        const int top = placed.isEmpty() ? BottomIndex() : placed.first().index;
        const int bottom = placed.isEmpty() ? BottomIndex() : placed.last().index;
        // Without a selection, forward starts at the top line in view and backward at the end of
        // the bottom one; INT_MAX is later cut to the line's length.
        start = backward ? TextPoint{lines.FirstSerial() + bottom, INT_MAX}
                         : TextPoint{lines.FirstSerial() + top, 0};
    }
    const qint64 first = lines.FirstSerial();
    // A start on a dropped line moves to the first stored line; one past the newest moves to the
    // end of the last.
    if (start.line < first)
        start = {first, 0};
    else if (start.line >= lines.EndSerial())
        start = {lines.EndSerial() - 1, INT_MAX};
    const int startIndex = int(start.line - first);
    // Step 0 searches the start line from the start column on; after going round, step count
    // searches what step 0 left of it.
    for (int step = 0; step <= count; ++step) {
        const int raw = backward ? startIndex - step : startIndex + step;
        // Wraps the index both ways: with 5 lines, starting at 3 forward, step 3 gives raw 6 and
        // index 1; without wrap the search ends there.
        const int index = (raw % count + count) % count;
        if (index != raw && !options.wrap)
            return false;
        const QString& line = lines.At(index).text;
        const qsizetype column = std::min<qsizetype>(start.column, line.size());
        qsizetype found;
        // Backward on the start line, only matches beginning before the column count; at column 0
        // there are none.
        if (step == 0)
            found = backward ? (column > 0 ? line.lastIndexOf(text, column - 1, cs) : -1)
                             : line.indexOf(text, column, cs);
        else
            found = backward ? line.lastIndexOf(text, -1, cs) : line.indexOf(text, 0, cs);
        // Forward, the returning pass keeps only matches beginning before the start column;
        // backward, only those at or after it.
        if (step == count && found >= 0 && (backward ? found < column : found >= column))
            found = -1;
        if (found >= 0) {
            const qint64 serial = first + index;
            anchor = {serial, int(found)};
            caret = {serial, int(found + text.size())};
            ScrollToLine(serial);
            return true;
        }
    }
    return false;
}

// Counts every non-overlapping match in the stored lines; current is the 1-based number of the
// match the selection covers exactly, as Find leaves it.
ChatTextView::MatchCount ChatTextView::CountMatches(const QString& text, bool matchCase) const {
    MatchCount result;
    if (text.isEmpty())
        return result;
    const Qt::CaseSensitivity cs = matchCase ? Qt::CaseSensitive : Qt::CaseInsensitive;
    const auto [from, to] = std::minmax(anchor, caret);
    for (int index = 0; index < lines.Size(); ++index) {
        const QString& line = lines.At(index).text;
        const qint64 serial = lines.FirstSerial() + index;
        for (qsizetype at = line.indexOf(text, 0, cs); at >= 0;
             at = line.indexOf(text, at + text.size(), cs)) {
            ++result.total;
            if (from == TextPoint{serial, int(at)} && to == TextPoint{serial, int(at + text.size())})
                result.current = result.total;
        }
    }
    return result;
}

void ChatTextView::SetHighlight(const QString& text, bool matchCase) {
    highlight = text;
    highlightCase = matchCase ? Qt::CaseSensitive : Qt::CaseInsensitive;
    viewport()->update();
}

void ChatTextView::ScrollToLine(qint64 serial) {
    UpdateScrollRange(); // lines may have come since the last flush
    const int index = int(serial - lines.FirstSerial());
    const QList<Placed> placed = Placement();
    // A line already placed stays where it is; otherwise the bar's value, the bottom line's index,
    // brings it to the bottom.
    const bool inView = !placed.isEmpty() && index >= placed.first().index && index <= placed.last().index;
    if (!inView)
        verticalScrollBar()->setValue(index);
    viewport()->update();
}

void ChatTextView::keyPressEvent(QKeyEvent* event) {
    // The platform turns the context-menu key into a context-menu event, but not Shift+F10.
    if (event->key() == Qt::Key_F10 && event->modifiers() == Qt::ShiftModifier) {
        ShowContextMenu(KeyboardMenuPosition());
        return;
    }
    if (event->matches(QKeySequence::Find)) {
        OpenFindBar();
        return;
    }
    if (event->key() == Qt::Key_Escape && findBar && findBar->isVisible()) {
        CloseFindBar();
        return;
    }
    // A typed key gives printable text without Ctrl or Alt; it goes to the input line rather than
    // acting here.
    const bool typed = !event->text().isEmpty() && event->text().at(0).isPrint() &&
                       !(event->modifiers() & (Qt::ControlModifier | Qt::AltModifier));
    if (!typed) {
        if (event->matches(QKeySequence::Copy))
            copy();
        else if (event->matches(QKeySequence::SelectAll))
            selectAll();
        else if (!ScrollKey(event, true))
            QAbstractScrollArea::keyPressEvent(event);
    }
    // Keys reaching here, except the menu key, move focus to the input line; a typed key is sent
    // on to it so its character is not lost.
    if (!inputLine || event->key() == Qt::Key_Menu)
        return;
    inputLine->setFocus(Qt::OtherFocusReason);
    if (typed)
        QCoreApplication::sendEvent(inputLine, event);
}

// Scrolls for the page, start and end keys, and for Up or Down only when lineKeys is set; returns
// whether the key was taken.
bool ChatTextView::ScrollKey(const QKeyEvent* event, bool lineKeys) {
    QScrollBar* bar = verticalScrollBar();
    if (event->key() == Qt::Key_PageUp)
        bar->triggerAction(QAbstractSlider::SliderPageStepSub);
    else if (event->key() == Qt::Key_PageDown)
        bar->triggerAction(QAbstractSlider::SliderPageStepAdd);
    else if (lineKeys && event->key() == Qt::Key_Up)
        bar->triggerAction(QAbstractSlider::SliderSingleStepSub);
    else if (lineKeys && event->key() == Qt::Key_Down)
        bar->triggerAction(QAbstractSlider::SliderSingleStepAdd);
    else if (event->matches(QKeySequence::MoveToStartOfDocument))
        bar->triggerAction(QAbstractSlider::SliderToMinimum);
    else if (event->matches(QKeySequence::MoveToEndOfDocument))
        bar->triggerAction(QAbstractSlider::SliderToMaximum);
    else
        return false;
    return true;
}

void ChatTextView::SetInputLine(QWidget* input) {
    if (inputLine)
        inputLine->removeEventFilter(this);
    inputLine = input;
    if (inputLine)
        inputLine->installEventFilter(this);
}

// The input line's keys that act on this view. A shortcut override is accepted for them so
// that no shortcut of the window takes them first.
bool ChatTextView::eventFilter(QObject* watched, QEvent* event) {
    if (watched != inputLine ||
        (event->type() != QEvent::KeyPress && event->type() != QEvent::ShortcutOverride))
        return QAbstractScrollArea::eventFilter(watched, event);
    auto* key = static_cast<QKeyEvent*>(event);
    const bool closesBar = key->key() == Qt::Key_Escape && findBar && findBar->isVisible();
    const bool ours = key->matches(QKeySequence::Find) || closesBar || key->key() == Qt::Key_PageUp ||
                      key->key() == Qt::Key_PageDown || key->matches(QKeySequence::MoveToStartOfDocument) ||
                      key->matches(QKeySequence::MoveToEndOfDocument);
    if (!ours)
        return false;
    if (event->type() == QEvent::ShortcutOverride) {
        // An accepted override keeps window shortcuts from the key and lets it arrive as a
        // KeyPress, handled below.
        event->accept();
        return true;
    }
    if (key->matches(QKeySequence::Find))
        OpenFindBar();
    else if (closesBar)
        CloseFindBar();
    else
        ScrollKey(key, false);
    return true;
}

void ChatTextView::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton)
        return;
    caret = PointAt(event->position().toPoint());
    // Shift keeps the anchor, extending the selection to the click.
    if (!(event->modifiers() & Qt::ShiftModifier))
        anchor = caret;
    selecting = true;
    viewport()->update();
}

void ChatTextView::mouseMoveEvent(QMouseEvent* event) {
    if (!selecting || !(event->buttons() & Qt::LeftButton))
        return;
    // Dragging past the top or bottom edge scrolls, so a selection can span more than a page.
    const QPoint pos = event->position().toPoint();
    if (pos.y() < 0)
        verticalScrollBar()->triggerAction(QAbstractSlider::SliderSingleStepSub);
    else if (pos.y() >= viewport()->height())
        verticalScrollBar()->triggerAction(QAbstractSlider::SliderSingleStepAdd);
    caret = PointAt(pos);
    viewport()->update();
}

void ChatTextView::mouseDoubleClickEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton)
        return;
    const TextPoint at = PointAt(event->position().toPoint());
    if (at.line < lines.FirstSerial() || at.line >= lines.EndSerial())
        return;
    const QString& text = lines.At(int(at.line - lines.FirstSerial())).text;
    QTextBoundaryFinder finder(QTextBoundaryFinder::Word, text);
    finder.setPosition(std::min<qsizetype>(at.column, text.size()));
    // The word around the column starts at the boundary at or before it and ends at the next
    // boundary, or at the text's end when there is none.
    const qsizetype start = finder.isAtBoundary() ? finder.position() : finder.toPreviousBoundary();
    finder.setPosition(std::max<qsizetype>(start, 0));
    const qsizetype end = finder.toNextBoundary();
    anchor = {at.line, int(std::max<qsizetype>(start, 0))};
    caret = {at.line, int(end < 0 ? text.size() : end)};
    selecting = false; // the release keeps the word
    viewport()->update();
}

void ChatTextView::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton)
        return;
    if (selecting)
        caret = PointAt(event->position().toPoint());
    selecting = false;
    // Where the system has a selection clipboard, any selection is put there too.
    if (HasSelection() && QGuiApplication::clipboard()->supportsSelection())
        QGuiApplication::clipboard()->setText(SelectedText(), QClipboard::Selection);
    if (mode == Mode::Query)
        return;
    // Selecting with the mouse copies; the input line then takes the keys again.
    copy();
    if (inputLine)
        inputLine->setFocus(Qt::MouseFocusReason);
}

void ChatTextView::contextMenuEvent(QContextMenuEvent* event) {
    ShowContextMenu(event->reason() == QContextMenuEvent::Mouse ? event->globalPos()
                                                                : KeyboardMenuPosition());
}

// A menu opened from the keyboard appears just inside the view's top-left corner.
QPoint ChatTextView::KeyboardMenuPosition() const {
    return viewport()->mapToGlobal(QPoint(5, 5));
}

void ChatTextView::ShowContextMenu(const QPoint& globalPos) {
    QMenu::exec(actions(), globalPos, nullptr, this);
}
