#pragma once
#include "chat/InputHistory.h"
#include <QByteArray>
#include <functional>

class ConnectionInfo;
class ConsoleSink;
class LineSender;

struct InputTargets {
    LineSender* sender;
    ConsoleSink* console;
    ConnectionInfo* connection;
};

// What Enter in an input line does: history, the line built from the text, and sending it
// only while registered with the server.
class ChatInput {
public:
    explicit ChatInput(const InputTargets& targets) : targets(targets) {}
    virtual ~ChatInput() = default;

    void Enter(const QString& text);
    InputHistory& History() { return history; }

protected:
    // The line to send for one non-empty line of text; nullopt sends nothing.
    virtual std::optional<QByteArray> BuildLine(const QString& text) = 0;
    // The line that sends text as a message, whatever it begins with.
    virtual QByteArray BuildTextLine(const QByteArray& text) = 0;
    // The window the input belongs to: its channel or its partner.
    virtual QByteArray WindowName() const = 0;

    InputHistory history;
    InputTargets targets;
};

class ChannelInput : public ChatInput {
public:
    ChannelInput(const InputTargets& targets, const QByteArray& channel)
        : ChatInput(targets), channel(channel) {}

protected:
    std::optional<QByteArray> BuildLine(const QString& text) override;
    QByteArray BuildTextLine(const QByteArray& text) override;
    QByteArray WindowName() const override { return channel; }

private:
    QByteArray channel;
};

class QueryInput : public ChatInput {
public:
    // show receives the lines that the conversation shows for the user's own text.
    QueryInput(const InputTargets& targets, const QByteArray& partner, const bool* hideNickname,
               std::function<void(const QByteArray&)> show)
        : ChatInput(targets), partner(partner), hideNickname(hideNickname), show(std::move(show)) {}
    void SetPartner(const QByteArray& nick) { partner = nick; }
    const QByteArray& Partner() const { return partner; }

protected:
    std::optional<QByteArray> BuildLine(const QString& text) override;
    QByteArray BuildTextLine(const QByteArray& text) override;
    QByteArray WindowName() const override { return partner; }

private:
    QByteArray partner;
    const bool* hideNickname;
    std::function<void(const QByteArray&)> show;
};
