#include "chat/ChatTextView.h"
#include "chat/ColourMarks.h"
#include "common/AppSettings.h"
#include "common/Clock.h"
#include "common/TimeStamp.h"
#include <QAction>
#include <QCoreApplication>
#include <QKeyEvent>
#include <QMenu>
#include <QScrollBar>
#include <algorithm>
#include <climits>

ChatTextView::ChatTextView(Mode mode, const AppSettings& settings, const Clock& clock, QWidget* parent)
    : QPlainTextEdit(parent), mode(mode), settings(settings), clock(clock), end(document()),
      copyAction(new QAction(tr("&Copy"), this)), clearAction(new QAction(tr("Cl&ear"), this)) {
    setReadOnly(true);
    setUndoRedoEnabled(false);
    const ColourTable table = mode == Mode::Console ? ColourTable::Console : ColourTable::Chat;
    for (int number = 0; number < int(formats.size()); ++number)
        formats[number].setForeground(MarkColour(number, table));
    SetViewFont(QStringLiteral("Arial"), 200);

    connect(copyAction, &QAction::triggered, this, &QPlainTextEdit::copy);
    connect(clearAction, &QAction::triggered, this, &ChatTextView::Clear);
    addAction(copyAction);
    if (mode != Mode::Query)
        addAction(clearAction);
}

void ChatTextView::AddLine(const QByteArray& text) {
    if (mode == Mode::Channel && text.startsWith("/clear")) {
        Clear();
        return;
    }
    // Every line starts in colour 0; the stamp stands before that first mark.
    QByteArray working = QByteArray(1, kColourMark) + "00" + text;
    if (settings.UseTimestamps)
        working.prepend(ChatTimeStamp(clock.TimeOfDay(), settings.ClassicTimestamps));
    if (pending.isEmpty())
        QMetaObject::invokeMethod(this, &ChatTextView::Flush, Qt::QueuedConnection);
    pending.append(ParseColourText(working));
    // Lines beyond the scrollback would only be inserted to be trimmed again.
    while (pending.size() > ScrollBackLimit())
        pending.removeFirst();
    if (mode == Mode::Channel)
        extraScroll += int(text.size() / 60);
    emit LineAdded();
}

void ChatTextView::Flush() {
    if (pending.isEmpty())
        return;
    // Each line is one block ended by a block separator, so the document holds the lines
    // plus the empty block that the next line goes into.
    document()->setMaximumBlockCount(ScrollBackLimit() + 1);
    end.movePosition(QTextCursor::End);
    end.beginEditBlock();
    for (const ColourText& line : std::as_const(pending)) {
        qsizetype start = 0;
        for (const ColourRun& run : line.runs) {
            end.insertText(line.text.mid(start, run.length), formats[run.colour < 16 ? run.colour : 0]);
            start += run.length;
        }
        end.insertBlock();
    }
    end.endEditBlock();
    pending.clear();

    moveCursor(QTextCursor::End);
    // Keeps long wrapped lines in view.
    verticalScrollBar()->setValue(verticalScrollBar()->value() + extraScroll);
    extraScroll = 0;
}

void ChatTextView::Clear() {
    pending.clear();
    extraScroll = 0;
    end.select(QTextCursor::Document);
    end.removeSelectedText();
}

int ChatTextView::ScrollBackLimit() const {
    return std::clamp(settings.ScrollBackLines, 0, INT_MAX - 1);
}

void ChatTextView::SetViewFont(const QString& face, int heightTwips) {
    QFont viewFont(face.left(31));
    viewFont.setPointSizeF(std::abs(heightTwips) / 20.0);
    viewFont.setBold(false);
    viewFont.setItalic(false);
    // The document's default font: the inserted formats carry only colours, so this
    // applies to every line at once.
    setFont(viewFont);
}

void ChatTextView::keyPressEvent(QKeyEvent* event) {
    // The platform turns the context-menu key into a context-menu event, but not Shift+F10.
    if (event->key() == Qt::Key_F10 && event->modifiers() == Qt::ShiftModifier) {
        ShowContextMenu(KeyboardMenuPosition());
        return;
    }
    if (!inputLine || event->key() == Qt::Key_Menu) {
        QPlainTextEdit::keyPressEvent(event);
        return;
    }
    const bool typed = !event->text().isEmpty() && event->text().at(0).isPrint();
    if (!typed)
        QPlainTextEdit::keyPressEvent(event);
    inputLine->setFocus(Qt::OtherFocusReason);
    if (typed)
        QCoreApplication::sendEvent(inputLine, event);
}

void ChatTextView::mouseReleaseEvent(QMouseEvent* event) {
    QPlainTextEdit::mouseReleaseEvent(event);
    if (event->button() != Qt::LeftButton || mode == Mode::Query)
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
