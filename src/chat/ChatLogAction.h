#pragma once
#include <QByteArray>
#include <functional>

class ChatLogBook;
class ChatTextView;
class Prompts;
class QAction;

// Where a window's lines are logged, read at each line: the server and the window's name.
struct ChatLogPlace {
    std::function<QByteArray()> server;
    std::function<QByteArray()> window;
};

// Logs every line the view shows at place, and adds "Open &Log" to the view's menu, which
// opens that log in the desktop's viewer or says why there is none. Returns the action.
QAction* AttachChatLog(ChatTextView& view, ChatLogBook& book, ChatLogPlace place, Prompts& prompts);
