#pragma once
#include <QFontMetrics>
#include <QWidget>

// Window managers cut a title that is wider than its dialog; the dialog is made wide enough
// for its whole title and the frame's buttons beside it.
inline void WidenForTitle(QWidget* dialog) {
    constexpr int kFrameButtons = 160;
    const int wanted = QFontMetrics(dialog->font()).horizontalAdvance(dialog->windowTitle()) + kFrameButtons;
    dialog->setMinimumWidth(qMax(dialog->minimumWidth(), wanted));
}
