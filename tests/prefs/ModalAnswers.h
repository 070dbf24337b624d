#pragma once
// Answers the modal dialogs of a test as they open, one answer each, in order.
#include <QApplication>
#include <QPointer>
#include <QTimer>
#include <QWidget>
#include <deque>
#include <functional>

class ModalAnswers {
public:
    using Answer = std::function<void(QWidget* dialog)>;

    explicit ModalAnswers(std::initializer_list<Answer> list) : answers(list) {
        timer.setInterval(5);
        QObject::connect(&timer, &QTimer::timeout, [this] {
            QWidget* dialog = QApplication::activeModalWidget();
            if (!dialog || dialog == answered || answers.empty())
                return;
            answered = dialog;
            const Answer answer = answers.front();
            answers.pop_front();
            answer(dialog);
        });
        timer.start();
    }
    // How many answers are still waiting for their dialog.
    size_t Left() const { return answers.size(); }

private:
    std::deque<Answer> answers;
    QPointer<QWidget> answered;
    QTimer timer;
};
