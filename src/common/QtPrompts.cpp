#include "common/QtPrompts.h"
#include <QMessageBox>

namespace {

int RunMessageBox(QWidget* parent, QMessageBox::Icon icon, const QString& text, const QString& caption,
                  QMessageBox::StandardButtons buttons) {
    QMessageBox box(icon, caption, text, buttons, parent);
    box.setTextFormat(Qt::PlainText);
    return box.exec();
}

} // namespace

void QtPrompts::MessageBox(const QString& text, const QString& caption) {
    RunMessageBox(parent, QMessageBox::Information, text, caption, QMessageBox::Ok);
}

bool QtPrompts::AskYesNo(const QString& text, const QString& caption) {
    return RunMessageBox(parent, QMessageBox::Question, text, caption, QMessageBox::Yes | QMessageBox::No) ==
           QMessageBox::Yes;
}
