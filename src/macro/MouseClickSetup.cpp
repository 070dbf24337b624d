#include "macro/MouseClickSetup.h"

#include "common/DialogWidth.h"
#include "game/GameLink.h"
#include "macro/MacroEngine.h"
#include "platform/GameWindowSystem.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QSpinBox>

namespace {

QSpinBox* CoordinateBox() {
    auto* box = new QSpinBox;
    // What the 16-bit halves of the click's position word can carry.
    box->setRange(-32768, 65535);
    return box;
}

} // namespace

MouseClickSetup::MouseClickSetup(GameLink& link, GameWindowSystem& system, QWidget* parent)
    : QDialog(parent), link(link), system(system), doubleClick(new QCheckBox(tr("&Double Click"))),
      x(CoordinateBox()), y(CoordinateBox()), find(new QPushButton(tr("&Find Mouse Position"))) {
    setWindowTitle(tr("Setup Mouse Click Macro"));
    auto* form = new QFormLayout(this);
    form->addRow(doubleClick);
    form->addRow(tr("&X:"), x);
    form->addRow(tr("&Y:"), y);
    form->addRow(find);
    auto* note =
        new QLabel(tr("Positions are in coordinates relative to the top left corner of the UO Window."));
    note->setWordWrap(true);
    form->addRow(note);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    form->addRow(buttons);

    find->setAutoDefault(false);
    if (!link.IsAttached()) {
        find->setEnabled(false);
        find->setText(tr("UO Not Running"));
    }
    connect(find, &QPushButton::clicked, this, &MouseClickSetup::StartFinding);
    WidenForTitle(this);
}

void MouseClickSetup::SetMacro(const MouseMacro& macro) {
    doubleClick->setChecked(macro.doubleClick);
    x->setValue(macro.position.x());
    y->setValue(macro.position.y());
}

QString MouseClickSetup::KeyText() const {
    return QStringLiteral("%1:%2 %3")
        .arg(doubleClick->isChecked() ? QLatin1Char('d') : QLatin1Char('m'))
        .arg(x->value())
        .arg(y->value());
}

void MouseClickSetup::StartFinding() {
    finding = true;
    find->setText(tr("Left Click once on pos."));
    // On X11 this grabs the pointer: the release comes here wherever on the screen it happens.
    grabMouse(Qt::CrossCursor);
}

void MouseClickSetup::mouseReleaseEvent(QMouseEvent* event) {
    if (!finding || event->button() != Qt::LeftButton) {
        QDialog::mouseReleaseEvent(event);
        return;
    }
    finding = false;
    find->setText(tr("Find Mouse Position"));
    releaseMouse();
    if (!link.IsAttached())
        return;
    // The window system counts device pixels; Qt's global positions are scaled.
    const QPoint screen = (event->globalPosition() * devicePixelRatio()).toPoint();
    const QPoint client = system.ScreenToClient(link.Window(), screen);
    x->setValue(client.x());
    y->setValue(client.y());
}
