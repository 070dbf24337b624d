#pragma once
#include <QByteArray>

// Every outgoing protocol line leaves through SendLine. The text carries no line end;
// the implementation appends the carriage return. Returns false when not connected.
class LineSender {
public:
    virtual ~LineSender() = default;
    virtual bool SendLine(const QByteArray& text) = 0;
    // A line the player sent from a chat window: a channel name or a query partner's nick. The
    // answers that belong to it are shown there as well as in the console.
    virtual bool SendLineFrom(const QByteArray& text, const QByteArray& window) {
        (void)window;
        return SendLine(text);
    }
};
