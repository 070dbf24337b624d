#include "app/QuickSwitch.h"
#include "chat/ChatColours.h"
#include "common/ChildWindowHost.h"
#include "common/WireText.h"
#include <QPainter>
#include <QPixmap>

namespace {
QIcon MarkIcon(const QColor& colour) {
    QPixmap pixmap(14, 14);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(colour);
    painter.drawEllipse(QRectF(2, 2, 10, 10));
    return QIcon(pixmap);
}
} // namespace

QuickSwitch::QuickSwitch(QWidget* parent)
    : QTabBar(parent), markIcons{MarkIcon(QColor(0, 0, 200)), MarkIcon(QColor(0, 150, 0)),
                                 MarkIcon(QColor(220, 0, 0)), MarkIcon(QColor::fromRgb(kMentionColour))} {
    setExpanding(false);
    setDocumentMode(true);
    setFocusPolicy(Qt::NoFocus);
    connect(this, &QTabBar::tabBarClicked, this, [this](int index) {
        if (index >= 0)
            emit ActivateWindow(tabData(index).value<QWidget*>());
    });
}

int QuickSwitch::IndexOf(QWidget* window) const {
    for (int i = 0; i < count(); ++i)
        if (tabData(i).value<QWidget*>() == window)
            return i;
    return -1;
}

void QuickSwitch::AddTab(const QString& name, QWidget* window) {
    const int index = addTab(EscapeMnemonic(name));
    setTabData(index, QVariant::fromValue(window));
}

void QuickSwitch::RemoveTab(QWidget* window) {
    const int index = IndexOf(window);
    if (index >= 0)
        removeTab(index);
    marks.remove(window);
}

void QuickSwitch::RenameTab(QWidget* window, const QString& name) {
    const int index = IndexOf(window);
    if (index >= 0)
        setTabText(index, EscapeMnemonic(name));
}

int QuickSwitch::Mark(QWidget* window) const {
    return marks.value(window, -1);
}

void QuickSwitch::MarkTab(QWidget* window, int level) {
    // Called for every chat line: an unchanged mark costs one look-up.
    const int current = Mark(window);
    const int mark = level < 0 ? -1 : qMax(current, qMin(level, kMentionMark));
    if (mark == current)
        return;
    const int index = IndexOf(window);
    if (index < 0)
        return;
    marks.insert(window, mark);
    setTabIcon(index, mark < 0 ? QIcon() : markIcons[mark]);
    setTabTextColor(index, mark == kMentionMark ? QColor::fromRgb(kMentionColour) : QColor());
}

void QuickSwitch::SelectTab(QWidget* window) {
    const int index = IndexOf(window);
    if (index >= 0 && index != currentIndex()) {
        const QSignalBlocker block(this);
        setCurrentIndex(index);
    }
}
