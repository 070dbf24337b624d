#pragma once
#include "chat/ChatTextView.h"
#include <QCoreApplication>
#include <QLineEdit>
#include <QVBoxLayout>
#include <QWidget>
#include <functional>

// A shown chat view with its input line below it, as the chat windows lay them out.
struct ChatPane {
    QWidget window;
    ChatTextView* view;
    QLineEdit* input = new QLineEdit;

    ChatPane(const AppSettings& settings, const Clock& clock)
        : view(new ChatTextView(ChatTextView::Mode::Channel, settings, clock)) {
        auto* layout = new QVBoxLayout(&window);
        layout->addWidget(view);
        layout->addWidget(input);
        view->SetInputLine(input);
        view->SetViewFont("DejaVu Sans", 200);
        window.resize(600, 320);
        window.show();
        input->setFocus();
    }
    void AddLines(int from, int to, const std::function<QByteArray(int)>& line) {
        // In socket-read sized bursts, each painted once as the event loop turns.
        for (int i = from; i < to; ++i) {
            view->AddLine(line(i));
            if (i % 100 == 99)
                QCoreApplication::processEvents();
        }
        QCoreApplication::processEvents();
    }
};
