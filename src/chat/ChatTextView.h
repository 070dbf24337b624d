#pragma once
#include "chat/ChatLineRing.h"
#include "chat/ColourText.h"
#include <QAbstractScrollArea>
#include <QGlyphRun>
#include <QPointer>
#include <QTextLayout>
#include <array>
#include <functional>
#include <memory>
#include <unordered_map>

struct AppSettings;
class Clock;
class FindBar;
class QToolButton;

// How ChatTextView::Find searches.
struct FindOptions {
    bool backward = false;
    bool matchCase = false;
    bool wrap = false; // past either end, go on from the other
    // Forward from the start of the selection rather than its end, so that a match that grows
    // while it is typed stays where it is.
    bool fromSelectionStart = false;
};

// The read-only text of a chat window (channel, query or console). Lines arrive as wire
// bytes with colour marks through AddLine and are parsed once into a line that never changes;
// nothing in them is ever read as markup. Only the lines in view are laid out, each once
// until the width, font or palette changes, so a burst of lines costs little more than
// parsing them. While the player has scrolled up the view stays on the same text as lines
// arrive (and as old ones drop off the top); a "new lines below" mark offers the way back.
class ChatTextView : public QAbstractScrollArea {
    Q_OBJECT
public:
    enum class Mode { Channel, Query, Console };

    ChatTextView(Mode mode, const AppSettings& settings, const Clock& clock, QWidget* parent = nullptr);
    ~ChatTextView() override;

    // Appends one line in its colours, with the time stamp when UseTimestamps is on, and
    // keeps at most ScrollBackLines lines. A channel view clears itself instead on a line
    // that begins with "/clear". The view scrolls to the end on the next turn of the event
    // loop, so that a burst is painted once; Flush does it now. The view follows the newest
    // line only while it was at the bottom.
    void AddLine(const QByteArray& text);
    void Flush();
    void Clear();
    // Draws the newest line over the mention colour, to tell the player it named him.
    void HighlightNewestLine();
    bool IsHighlighted(int index) const { return lines.At(index).highlighted; }

    // Face and height (in twips, 1/20 point) for all text of the view, old and new.
    void SetViewFont(const QString& face, int heightTwips);
    QFont ViewFont() const { return font(); }

    // The text as shown, each line ended by '\n'.
    QString toPlainText() const;
    int LineCount() const { return lines.Size(); }
    // The formats line `index` (0 the oldest) is drawn with: its colour runs in this view's
    // colours, over the view's font.
    QList<QTextLayout::FormatRange> LineFormats(int index) const;

    // The selection as text, lines separated by '\n'; empty when nothing is selected.
    QString SelectedText() const;
    // Selects the next occurrence of text after the selection (before it when backward) and
    // scrolls it into view. Without a selection the search starts at the lines in view.
    // False when there is none.
    bool Find(const QString& text, FindOptions options = {});
    // How often text occurs (without overlaps), and which of those the selection is (from 1;
    // 0 when the selection is not one of them).
    struct MatchCount {
        int total = 0;
        int current = 0;
    };
    MatchCount CountMatches(const QString& text, bool matchCase) const;
    // Marks every occurrence of text in the lines drawn; an empty text marks nothing.
    void SetHighlight(const QString& text, bool matchCase);

    // The find bar over the text (created on first use), with its field focused.
    void OpenFindBar();
    void CloseFindBar();
    FindBar* FindBarWidget() const { return findBar; }

    // True while the newest line is in view and new lines keep it there.
    bool IsFollowing() const { return following; }
    // Shown while the player has scrolled up and lines have arrived since.
    bool NewLinesBelow() const;
    void ScrollToEnd();

    // "&Copy" and "Cl&ear", for the owning window's context and Edit menus.
    QAction* CopyAction() const { return copyAction; }
    QAction* ClearAction() const { return clearAction; }

    // Where keys pressed in the view go: typed characters are passed on to it, other keys
    // are handled here and then the focus moves there. A left-button release in a channel
    // or console view copies the selection and gives it the focus too.
    // Its PageUp, PageDown, Ctrl+Home and Ctrl+End scroll this view, and Ctrl+F opens the find bar.
    void SetInputLine(QWidget* input);
    // Receives every appended line as it came, for the window's log.
    void SetLineLog(std::function<void(const QByteArray&)> log) { lineLog = std::move(log); }

public slots:
    // Named as the Edit menu looks them up on the focus widget.
    void copy();
    void selectAll();

signals:
    // After each appended line; the owning window marks its tab.
    void LineAdded();

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // A place in the text: a line by its serial number and a character in it. A column past
    // the line's end stands after its line break.
    struct TextPoint {
        qint64 line = 0;
        int column = 0;
        auto operator<=>(const TextPoint&) const = default;
    };
    // A line on screen: its index in the ring and the y of its top in the viewport.
    struct Placed {
        int index;
        int top;
    };

    QTextLayout& Layout(int index) const;
    // Fills the rows' parts of characters start to end; a line break after the text (end past
    // it) shows as a space's width.
    void FillRange(QPainter& painter, const QTextLayout& layout, QPointF origin, int start, int end,
                   const QBrush& brush) const;
    // Draws a line with its top-left corner at origin; characters start to end are selected.
    void DrawLine(QPainter& painter, int index, QPointF origin, int start, int end) const;
    // The lines in view, top to bottom, from the scroll bar's value: the line it names at the
    // bottom, or the first lines from the top when they do not fill the view.
    QList<Placed> Placement() const;
    TextPoint PointAt(const QPoint& pos) const;
    bool HasSelection() const { return anchor != caret; }
    void ScrollToLine(qint64 serial);
    // The index of the line at the bottom of the view.
    int BottomIndex() const;
    void OnScrolled(int value);
    // PageUp, PageDown, Ctrl+Home, Ctrl+End; with lines also Up and Down. True when handled.
    bool ScrollKey(const QKeyEvent* event, bool lineKeys);
    void LayOutOverlays();
    void ForgetLayouts();
    void UpdateColours();
    void UpdateScrollRange();
    void ShowContextMenu(const QPoint& globalPos);
    QPoint KeyboardMenuPosition() const;
    int ScrollBackLimit() const;

    const Mode mode;
    const AppSettings& settings;
    const Clock& clock;
    ChatLineRing lines;
    std::array<QTextCharFormat, 16> formats; // numbers 16 to 99 draw as 0
    // A line laid out at the view's width, with its glyphs in their colours once drawn.
    struct LaidOutLine {
        LaidOutLine(const QString& text, const QFont& font, QPaintDevice* device)
            : layout(text, font, device) {}
        QTextLayout layout;
        QList<std::pair<QGlyphRun, QColor>> glyphs;
    };
    mutable std::unordered_map<qint64, std::unique_ptr<LaidOutLine>> layouts; // by serial, lines in view
    mutable int layoutWidth = -1;
    TextPoint anchor, caret; // the selection runs between them
    bool selecting = false;
    bool flushPending = false;
    bool following = true;
    qint64 bottomSerial = 0;   // the line at the bottom while not following
    bool syncingBar = false;   // the scroll bar is being set to match, not moved by the player
    qint64 barFirstSerial = 0; // the oldest line when the scroll bar's range was last set
    FindBar* findBar = nullptr;
    QString highlight;
    Qt::CaseSensitivity highlightCase = Qt::CaseInsensitive;
    QByteArray burstStamp; // the time stamp of the lines since the last Flush
    QAction* copyAction;
    QAction* clearAction;
    QPointer<QWidget> inputLine;
    std::function<void(const QByteArray&)> lineLog;
    QToolButton* newLinesMark; // "new lines below"
};
