#include "chat/FindBar.h"
#include "chat/ChatTextView.h"
#include <QCheckBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QToolButton>
#include <QVBoxLayout>

FindBar::FindBar(ChatTextView& view, QWidget* parent)
    : QFrame(parent), view(view), field(new QLineEdit), matchCase(new QCheckBox(tr("Match case"))),
      highlightAll(new QCheckBox(tr("Highlight all"))), status(new QLabel) {
    setFrameShape(QFrame::StyledPanel);
    setAutoFillBackground(true);
    field->setPlaceholderText(tr("Find in the text"));
    field->setClearButtonEnabled(true);
    status->setTextFormat(Qt::PlainText);
    field->installEventFilter(this); // Enter, Escape and F3 act on the bar, not the field
    status->setMinimumWidth(status->fontMetrics().horizontalAdvance(QStringLiteral("0000 of 0000")));

    auto button = [this](const QString& text, const QString& tip, void (FindBar::*slot)()) {
        auto* tool = new QToolButton;
        tool->setText(text);
        tool->setToolTip(tip);
        tool->setAutoRaise(true);
        connect(tool, &QToolButton::clicked, this, slot);
        return tool;
    };
    // Two rows, so that the field and the labels stay readable in a narrow channel view.
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(4, 2, 4, 2);
    layout->setSpacing(2);
    auto* searchRow = new QHBoxLayout;
    searchRow->addWidget(field, 1);
    searchRow->addWidget(
        button(QStringLiteral("\u25B2"), tr("Previous match (Shift+Enter)"), &FindBar::FindPrevious));
    searchRow->addWidget(button(QStringLiteral("\u25BC"), tr("Next match (Enter)"), &FindBar::FindNext));
    searchRow->addWidget(button(QStringLiteral("\u2715"), tr("Close (Escape)"), &FindBar::Closed));
    auto* optionRow = new QHBoxLayout;
    optionRow->addWidget(matchCase);
    optionRow->addWidget(highlightAll);
    optionRow->addStretch(1);
    optionRow->addWidget(status);
    layout->addLayout(searchRow);
    layout->addLayout(optionRow);

    // Typing searches on from where the current match starts, so that it grows in place.
    connect(field, &QLineEdit::textChanged, this, [this] { Search({.fromSelectionStart = true}); });
    connect(matchCase, &QCheckBox::toggled, this, [this] { Search({.fromSelectionStart = true}); });
    connect(highlightAll, &QCheckBox::toggled, this, &FindBar::UpdateHighlight);
}

void FindBar::Activate(const QString& text) {
    if (!text.isEmpty())
        field->setText(text);
    field->setFocus(Qt::ShortcutFocusReason);
    field->selectAll();
    UpdateHighlight();
    Refresh();
}

void FindBar::FindNext() {
    Search({});
}

void FindBar::FindPrevious() {
    Search({.backward = true});
}

void FindBar::Search(const FindOptions& options) {
    FindOptions search = options;
    search.matchCase = matchCase->isChecked();
    search.wrap = true;
    view.Find(field->text(), search);
    UpdateHighlight();
    Refresh();
}

void FindBar::UpdateHighlight() {
    view.SetHighlight(highlightAll->isChecked() ? field->text() : QString(), matchCase->isChecked());
}

void FindBar::Refresh() {
    const ChatTextView::MatchCount count = view.CountMatches(field->text(), matchCase->isChecked());
    if (field->text().isEmpty())
        status->clear();
    else if (count.total == 0)
        status->setText(tr("Not found"));
    else if (count.current > 0)
        status->setText(tr("%1 of %2").arg(count.current).arg(count.total));
    else
        status->setText(count.total == 1 ? tr("1 match") : tr("%1 matches").arg(count.total));
}

QString FindBar::StatusText() const {
    return status->text();
}

bool FindBar::eventFilter(QObject* watched, QEvent* event) {
    if (watched == field && event->type() == QEvent::KeyPress && HandleKey(static_cast<QKeyEvent*>(event)))
        return true;
    return QFrame::eventFilter(watched, event);
}

// Keys stop here: passed on to the text view, they would send the focus to the input line.
void FindBar::keyPressEvent(QKeyEvent* event) {
    HandleKey(event);
}

bool FindBar::HandleKey(const QKeyEvent* event) {
    const bool back = event->modifiers() & Qt::ShiftModifier;
    switch (event->key()) {
    case Qt::Key_Escape:
        emit Closed();
        return true;
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_F3:
        back ? FindPrevious() : FindNext();
        return true;
    default:
        return false;
    }
}
