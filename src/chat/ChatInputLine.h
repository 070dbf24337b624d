#pragma once
#include <QLineEdit>

class ChatInput;

// A chat window's input line: Enter hands the text to its ChatInput, Up recalls the history,
// Down empties the line. Pasted text keeps its line breaks, so a pasted block becomes one
// message per line.
class ChatInputLine : public QLineEdit {
    Q_OBJECT
public:
    ChatInputLine(ChatInput& input, QWidget* parent = nullptr);

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;

private:
    void PasteKeepingLines();

    ChatInput& input;
};

class CChannelMessage final : public ChatInputLine {
    using ChatInputLine::ChatInputLine;
};

class CQueryMessageView final : public ChatInputLine {
    using ChatInputLine::ChatInputLine;
};
