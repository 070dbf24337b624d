#include "app/QuickSwitch.h"
#include "common/WireText.h"
#include <QPainter>
#include <QPixmap>

namespace {
QIcon MarkIcon(int level) {
    static const QColor colours[3] = {QColor(0, 0, 200), QColor(0, 150, 0), QColor(220, 0, 0)};
    QPixmap pixmap(14, 14);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(colours[level]);
    painter.drawEllipse(QRectF(2, 2, 10, 10));
    return QIcon(pixmap);
}
} // namespace

QuickSwitch::QuickSwitch(QWidget* parent) : QTabBar(parent) {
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
    const int index = IndexOf(window);
    if (index < 0)
        return;
    const int mark = level < 0 ? -1 : qMax(Mark(window), qMin(level, 2));
    // Every chat line marks its tab: only a change of mark touches the tab bar, whose layout
    // is redone for every tab on each change.
    if (mark == Mark(window))
        return;
    marks.insert(window, mark);
    setTabIcon(index, mark < 0 ? QIcon() : MarkIcon(mark));
}

void QuickSwitch::SelectTab(QWidget* window) {
    const int index = IndexOf(window);
    if (index >= 0 && index != currentIndex()) {
        const QSignalBlocker block(this);
        setCurrentIndex(index);
    }
}
