#pragma once
#include "chat/HistoryLineEdit.h"

class ChatInput;

// A chat window's input line: Enter hands the text to its ChatInput. Pasted text keeps its
// line breaks, so a pasted block becomes one message per line.
class ChatInputLine : public HistoryLineEdit {
    Q_OBJECT
public:
    ChatInputLine(ChatInput& input, QWidget* parent = nullptr);

protected:
    void PasteClipboard() override;
};

class ChannelInputLine final : public ChatInputLine {
    using ChatInputLine::ChatInputLine;
};

class QueryInputLine final : public ChatInputLine {
    using ChatInputLine::ChatInputLine;
};
