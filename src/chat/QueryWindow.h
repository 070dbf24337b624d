#pragma once
#include "chat/ChatInput.h"
#include <QWidget>

class ChatTextView;
class QueryInputLine;
struct ChatWindowServices;

// A private conversation: the text above, the input line below.
class QueryWindow : public QWidget {
    Q_OBJECT
public:
    QueryWindow(const QByteArray& partner, const ChatWindowServices& services, QWidget* parent = nullptr);

    const QByteArray& Partner() const { return input.Partner(); }
    void SetPartner(const QByteArray& nick);
    // Appends a line and resets the caption to the partner's nick.
    void ShowLine(const QByteArray& text);
    ChatTextView* View() const { return view; }
    QueryInputLine* InputLine() const { return inputLine; }

private:
    const ChatWindowServices& services;
    QueryInput input;
    ChatTextView* view;
    QueryInputLine* inputLine;
};
