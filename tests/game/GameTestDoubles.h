#pragma once
#include "game/GameLink.h"
#include "net/ConnectionInfo.h"
#include "net/ConsoleSink.h"
#include "net/LineSender.h"

#include <QList>
#include <QPair>
#include <QStringList>

struct RecordingSender : LineSender {
    QList<QByteArray> lines;
    bool SendLine(const QByteArray& text) override {
        lines << text;
        return true;
    }
};

struct RecordingConsole : ConsoleSink {
    QList<QPair<QByteArray, int>> messages;
    bool ConsoleMessage(const QByteArray& text, int level) override {
        messages << qMakePair(text, level);
        return true;
    }
};

struct FixedConnection : ConnectionInfo {
    bool registered = true;
    bool IsConnected() const override { return true; }
    bool IsRegistered() const override { return registered; }
    QByteArray ServerText() const override { return "localhost"; }
    QByteArray CurrentNick() const override { return "me"; }
};

struct RecordingTitle : MainTitleSink {
    QStringList titles;
    void SetMainWindowTitle(const QString& title) override { titles << title; }
};
