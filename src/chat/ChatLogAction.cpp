#include "chat/ChatLogAction.h"
#include "chat/ChatLog.h"
#include "chat/ChatTextView.h"
#include "common/Prompts.h"
#include <QAction>

QAction* AttachChatLog(ChatTextView& view, ChatLogBook& book, ChatLogPlace place, Prompts& prompts) {
    view.SetLineLog(
        [&book, place](const QByteArray& line) { book.Append(place.server(), place.window(), line); });
    QAction* open = view.addAction(QObject::tr("Open &Log"));
    QObject::connect(open, &QAction::triggered, &view, [&book, place, &prompts] {
        const QString trouble = book.OpenLog(place.server(), place.window());
        if (!trouble.isEmpty())
            prompts.MessageBox(trouble, QObject::tr("Open Log"));
    });
    return open;
}
