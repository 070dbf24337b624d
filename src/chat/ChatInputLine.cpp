#include "chat/ChatInputLine.h"
#include "chat/ChatInput.h"
#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QMenu>

ChatInputLine::ChatInputLine(ChatInput& input, QWidget* parent) : QLineEdit(parent), input(input) {
    setFont(QFont(QStringLiteral("Arial")));
    setMaxLength(32767);
}

void ChatInputLine::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        const QString text = this->text();
        clear();
        input.Enter(text);
    } else if (event->key() == Qt::Key_Up) {
        QString entry;
        if (input.History().Up(entry))
            setText(entry);
    } else if (event->key() == Qt::Key_Down) {
        clear();
    } else if (event->matches(QKeySequence::Paste)) {
        PasteKeepingLines();
    } else {
        QLineEdit::keyPressEvent(event);
    }
}

void ChatInputLine::PasteKeepingLines() {
    if (isReadOnly())
        return;
    QString text = QApplication::clipboard()->text();
    // Keep the line breaks that QLineEdit would otherwise turn into spaces.
    const QString before = this->text().left(selectionStart() < 0 ? cursorPosition() : selectionStart());
    const QString after = this->text().mid(selectionStart() < 0 ? cursorPosition() : selectionEnd());
    setText(before + text + after);
    setCursorPosition(int(before.size() + text.size()));
}

void ChatInputLine::contextMenuEvent(QContextMenuEvent* event) {
    QMenu menu(this);
    menu.addAction(tr("Cu&t"), this, &QLineEdit::cut)->setEnabled(hasSelectedText());
    menu.addAction(tr("&Copy"), this, &QLineEdit::copy)->setEnabled(hasSelectedText());
    menu.addAction(tr("&Paste"), this, &ChatInputLine::PasteKeepingLines);
    const QPoint at =
        event->reason() == QContextMenuEvent::Mouse ? event->globalPos() : mapToGlobal(QPoint(5, 5));
    menu.exec(at);
}
