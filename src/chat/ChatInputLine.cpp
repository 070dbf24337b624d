#include "chat/ChatInputLine.h"
#include "chat/ChatInput.h"
#include <QApplication>
#include <QClipboard>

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
