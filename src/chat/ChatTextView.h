#pragma once
#include "chat/ColourText.h"
#include <QPlainTextEdit>
#include <QPointer>
#include <QTextCharFormat>
#include <QTextCursor>
#include <array>

struct AppSettings;
class Clock;

// The read-only text of a chat window (channel, query or console). Lines arrive as wire
// bytes with colour marks through AddLine; nothing in them is ever read as markup.
class ChatTextView : public QPlainTextEdit {
    Q_OBJECT
public:
    enum class Mode { Channel, Query, Console };

    ChatTextView(Mode mode, const AppSettings& settings, const Clock& clock, QWidget* parent = nullptr);

    // Appends one line in its colours, with the time stamp when UseTimestamps is on, and
    // keeps at most ScrollBackLines lines. A channel view clears itself instead on a line
    // that begins with "/clear". Lines reach the document together on the next turn of the
    // event loop, so that a burst is laid out and painted once; Flush puts them in now.
    void AddLine(const QByteArray& text);
    void Flush();
    void Clear();

    // Face and height (in twips, 1/20 point) for all text of the view, old and new.
    void SetViewFont(const QString& face, int heightTwips);
    QFont ViewFont() const { return font(); }

    // "&Copy" and "Cl&ear", for the owning window's context and Edit menus.
    QAction* CopyAction() const { return copyAction; }
    QAction* ClearAction() const { return clearAction; }

    // Where keys pressed in the view go: typed characters are passed on to it, other keys
    // are handled here and then the focus moves there. A left-button release in a channel
    // or console view copies the selection and gives it the focus too.
    void SetInputLine(QWidget* input) { inputLine = input; }

signals:
    // After each appended line; the owning window marks its tab.
    void LineAdded();

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;

private:
    void ShowContextMenu(const QPoint& globalPos);
    QPoint KeyboardMenuPosition() const;
    int ScrollBackLimit() const;

    const Mode mode;
    const AppSettings& settings;
    const Clock& clock;
    QTextCursor end;
    QList<ColourText> pending;
    int extraScroll = 0;
    std::array<QTextCharFormat, 16> formats; // numbers 16 to 99 draw as 0, black
    QAction* copyAction;
    QAction* clearAction;
    QPointer<QWidget> inputLine;
};
