#pragma once
#include <QFrame>

class ChatTextView;
class QCheckBox;
class QLabel;
class QLineEdit;
struct FindOptions;

// A browser-like find bar over a chat view's text: the field is searched as it is typed,
// Enter (or F3) finds the next match and Shift+Enter (Shift+F3) the previous one, going round
// at either end; "Match case" and "Highlight all" refine it; the bar says which match of how
// many is selected, or "Not found". Escape closes it.
class FindBar : public QFrame {
    Q_OBJECT
public:
    explicit FindBar(ChatTextView& view, QWidget* parent = nullptr);

    // Focuses the field with its text selected; a non-empty text replaces what it held.
    void Activate(const QString& text);
    // Counts the matches again, after lines have come or gone.
    void Refresh();
    void FindNext();
    void FindPrevious();

    QLineEdit* Field() const { return field; }
    QCheckBox* MatchCase() const { return matchCase; }
    QCheckBox* HighlightAll() const { return highlightAll; }
    QString StatusText() const;

signals:
    void Closed();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    // Keys that reach the bar from its field, buttons and boxes.
    void keyPressEvent(QKeyEvent* event) override;

private:
    bool HandleKey(const QKeyEvent* event);
    void Search(const FindOptions& options);
    void UpdateHighlight();

    ChatTextView& view;
    QLineEdit* field;
    QCheckBox* matchCase;
    QCheckBox* highlightAll;
    QLabel* status;
};
