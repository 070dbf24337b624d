#pragma once
#include <QLineEdit>

class InputHistory;

// A one-line input with a history of entered lines: Enter empties the line and hands its text
// on, Up recalls the history, Down empties the line. Its context menu offers Cut, Copy and
// Paste (at the click, or 5,5 inside the line when opened from the keyboard).
class HistoryLineEdit : public QLineEdit {
    Q_OBJECT
public:
    HistoryLineEdit(InputHistory& history, QWidget* parent = nullptr);
    InputHistory& History() { return history; }

signals:
    void LineEntered(const QString& text);

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    // Paste from the keyboard or the menu.
    virtual void PasteClipboard() { paste(); }

private:
    InputHistory& history;
};
