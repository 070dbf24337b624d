#pragma once
#include "chat/HistoryLineEdit.h"
#include "chat/NickCompletion.h"

class ChatInput;

// A chat window's input line: Enter hands the text to its ChatInput. Pasted text keeps its
// line breaks, so a pasted block becomes one message per line. With a source of nicks, Tab
// completes the word before the cursor (Shift+Tab cycles back) and never moves the focus.
class ChatInputLine : public HistoryLineEdit {
    Q_OBJECT
public:
    ChatInputLine(ChatInput& input, QWidget* parent = nullptr);
    // The nicks to complete against, the likeliest first.
    void SetNickSource(std::function<QStringList()> source) { nickSource = std::move(source); }

protected:
    bool event(QEvent* event) override;
    void PasteClipboard() override;

private:
    void CompleteNick(bool backward);

    std::function<QStringList()> nickSource;
    NickCompletion completion;
};

class ChannelInputLine final : public ChatInputLine {
    using ChatInputLine::ChatInputLine;
};

class QueryInputLine final : public ChatInputLine {
    using ChatInputLine::ChatInputLine;
};
