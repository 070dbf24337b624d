#pragma once
#include <QByteArray>

// Every outgoing protocol line leaves through SendLine. The text carries no line end;
// the implementation appends the carriage return. Returns false when not connected.
class LineSender {
public:
    virtual ~LineSender() = default;
    virtual bool SendLine(const QByteArray& text) = 0;
};
