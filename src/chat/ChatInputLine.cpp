#include "chat/ChatInputLine.h"
#include "chat/ChatInput.h"
#include <QApplication>
#include <QClipboard>
#include <QKeyEvent>

ChatInputLine::ChatInputLine(ChatInput& input, QWidget* parent) : HistoryLineEdit(input.History(), parent) {
    setMaxLength(32767);
    connect(this, &HistoryLineEdit::LineEntered, this, [&input](const QString& text) { input.Enter(text); });
}

void ChatInputLine::PasteClipboard() {
    if (isReadOnly())
        return;
    QString text = QApplication::clipboard()->text();
    // Keep the line breaks that QLineEdit would otherwise turn into spaces.
    const QString before = this->text().left(selectionStart() < 0 ? cursorPosition() : selectionStart());
    const QString after = this->text().mid(selectionStart() < 0 ? cursorPosition() : selectionEnd());
    setText(before + text + after);
    setCursorPosition(int(before.size() + text.size()));
}

bool ChatInputLine::event(QEvent* event) {
    // Tab is taken before the focus chain sees it, so it never leaves the line.
    if (event->type() == QEvent::KeyPress && nickSource) {
        const auto* key = static_cast<QKeyEvent*>(event);
        const bool tab = key->key() == Qt::Key_Tab || key->key() == Qt::Key_Backtab;
        if (tab && !(key->modifiers() & (Qt::ControlModifier | Qt::AltModifier))) {
            CompleteNick(key->key() == Qt::Key_Backtab || (key->modifiers() & Qt::ShiftModifier));
            return true;
        }
        if (key->matches(QKeySequence::Undo) && !isReadOnly()) {
            // Undoing a completion would select the word it replaced; the cursor goes after it.
            undo();
            if (hasSelectedText())
                setCursorPosition(selectionEnd());
            return true;
        }
    }
    return HistoryLineEdit::event(event);
}

void ChatInputLine::CompleteNick(bool backward) {
    if (isReadOnly())
        return;
    const std::optional<TextEdit> edit = completion.Complete(text(), cursorPosition(), nickSource, backward);
    if (!edit)
        return;
    // Replaced through the selection so that Undo takes the completion back.
    setSelection(edit->start, edit->length);
    insert(edit->replacement);
}
