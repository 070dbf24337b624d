/*
 * Connects one chat view to the log book. Each line the view logs is appended under the place's
 * server and window, read at that moment. A failed write for that place is shown in the view, and
 * an Open Log action is added.
 */
#include "chat/ChatLogAction.h"
#include "chat/ChatLog.h"
#include "chat/ChatTextView.h"
#include "common/ColourMarks.h"
#include "common/Prompts.h"
#include <QAction>

QAction* AttachChatLog(ChatTextView& view, ChatLogBook& book, ChatLogPlace place, Prompts& prompts) {
    view.SetLineLog(
        [&book, place](const QByteArray& line) { book.Append(place.server(), place.window(), line); });
    QObject::connect(
        &book, &ChatLogBook::WriteFailed, &view,
        [&view, place](const QByteArray& server, const QByteArray& window, const QString& reason) {
            // Every attached view hears each failure; only the view whose place matches shows it.
            if (server == place.server() && window == place.window())
                view.AddLine(Colour(13) + reason.toUtf8());
        },
        // Not inside the book's write: the line shown is logged in turn.
        Qt::QueuedConnection);
    QAction* open = view.addAction(QObject::tr("Open &Log"));
    QObject::connect(open, &QAction::triggered, &view, [&book, place, &prompts] {
        const QString trouble = book.OpenLog(place.server(), place.window());
        if (!trouble.isEmpty())
            prompts.MessageBox(trouble, QObject::tr("Open Log"));
    });
    return open;
}
