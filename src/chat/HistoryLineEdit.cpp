#include "chat/HistoryLineEdit.h"
#include "chat/InputHistory.h"
#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QMenu>

HistoryLineEdit::HistoryLineEdit(InputHistory& history, QWidget* parent)
    : QLineEdit(parent), history(history) {
    setFont(QFont(QStringLiteral("Arial")));
}

void HistoryLineEdit::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        const QString text = this->text();
        clear();
        emit LineEntered(text);
    } else if (event->key() == Qt::Key_Up) {
        QString entry;
        if (history.Up(entry))
            setText(entry);
    } else if (event->key() == Qt::Key_Down) {
        clear();
    } else if (event->matches(QKeySequence::Paste)) {
        PasteClipboard();
    } else {
        QLineEdit::keyPressEvent(event);
    }
}

void HistoryLineEdit::contextMenuEvent(QContextMenuEvent* event) {
    QMenu menu(this);
    menu.addAction(tr("Cu&t"), this, &QLineEdit::cut)->setEnabled(hasSelectedText());
    menu.addAction(tr("&Copy"), this, &QLineEdit::copy)->setEnabled(hasSelectedText());
    menu.addAction(tr("&Paste"), this, &HistoryLineEdit::PasteClipboard);
    const QPoint at =
        event->reason() == QContextMenuEvent::Mouse ? event->globalPos() : mapToGlobal(QPoint(5, 5));
    menu.exec(at);
}
