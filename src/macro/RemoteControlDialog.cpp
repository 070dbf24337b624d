#include "macro/RemoteControlDialog.h"

#include "common/DialogWidth.h"
#include "common/WireText.h"
#include "macro/RemoteControl.h"
#include "net/Commands.h"
#include "net/LineSender.h"

#include <QApplication>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QVBoxLayout>

namespace {

// Windows virtual-key codes of the keys the game understands, as the remote side posts them.
int VirtualKeyCode(int qtKey) {
    if ((qtKey >= Qt::Key_A && qtKey <= Qt::Key_Z) || (qtKey >= Qt::Key_0 && qtKey <= Qt::Key_9))
        return qtKey; // the same codes in both
    if (qtKey >= Qt::Key_F1 && qtKey <= Qt::Key_F24)
        return 0x70 + (qtKey - Qt::Key_F1);
    static const QHash<int, int> codes = {
        {Qt::Key_Backspace, 0x08}, {Qt::Key_Tab, 0x09},    {Qt::Key_Backtab, 0x09}, {Qt::Key_Return, 0x0D},
        {Qt::Key_Enter, 0x0D},     {Qt::Key_Shift, 0x10},  {Qt::Key_Control, 0x11}, {Qt::Key_Alt, 0x12},
        {Qt::Key_Pause, 0x13},     {Qt::Key_Escape, 0x1B}, {Qt::Key_Space, 0x20},   {Qt::Key_PageUp, 0x21},
        {Qt::Key_PageDown, 0x22},  {Qt::Key_End, 0x23},    {Qt::Key_Home, 0x24},    {Qt::Key_Left, 0x25},
        {Qt::Key_Up, 0x26},        {Qt::Key_Right, 0x27},  {Qt::Key_Down, 0x28},    {Qt::Key_Insert, 0x2D},
        {Qt::Key_Delete, 0x2E},
    };
    return codes.value(qtKey, 0);
}

bool IsArrowKey(int qtKey) {
    return qtKey == Qt::Key_Left || qtKey == Qt::Key_Up || qtKey == Qt::Key_Right || qtKey == Qt::Key_Down;
}

// Text for one line to the server: CR, LF and NUL would end the line or start another.
QByteArray LineSafe(const QString& text) {
    QByteArray bytes = text.toUtf8();
    for (char& byte : bytes)
        if (byte == '\r' || byte == '\n' || byte == '\0')
            byte = ' ';
    return bytes;
}

struct MoveButton {
    const char* text;
    int keyCode;
    int row;
    int column;
};

// The compass as it lies on the screen of the game, with the key each direction sends.
const MoveButton kMoveButtons[] = {
    {"NW", 0x26, 0, 0}, {"N", 0x21, 0, 1},  {"NE", 0x27, 0, 2}, {"W", 0x24, 1, 0},
    {"E", 0x22, 1, 2},  {"SW", 0x25, 2, 0}, {"S", 0x23, 2, 1},  {"SE", 0x28, 2, 2},
};

constexpr int kTabKey = 0x09;

} // namespace

RemoteControlDialog::RemoteControlDialog(const QByteArray& nick, LineSender& sender, QWidget* parent)
    : QDialog(parent), nick(nick), sender(sender), password(new QLineEdit), say(new QLineEdit),
      transmit(new QPushButton(tr("&Transmit Next Key Pressed"))) {
    setWindowTitle(EscapeWindowTitle(tr("Remotely Control %1").arg(DecodeWireText(nick))));
    password->setEchoMode(QLineEdit::Password);
    // The controlled side cannot take a password with a blank: none can be typed here either.
    password->setValidator(
        new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[^ ]*")), password));
    password->setToolTip(RemoteControl::PasswordProblem(QStringLiteral(" ")));
    const auto button = [this](const QString& text, auto action) {
        auto* created = new QPushButton(text);
        created->setAutoDefault(false);
        connect(created, &QPushButton::clicked, this, action);
        return created;
    };

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(tr("Remotely Control another User")));
    auto* passwordRow = new QHBoxLayout;
    auto* passwordLabel = new QLabel(tr("&Password:"));
    passwordLabel->setBuddy(password);
    passwordRow->addWidget(passwordLabel);
    passwordRow->addWidget(password);
    layout->addLayout(passwordRow);
    layout->addWidget(button(tr("Toggle &Remote Macros On/Off"), [this] {
        this->sender.SendLine(Commands::RemoteToggleMacro(this->nick, Password()));
    }));
    layout->addWidget(button(tr("&Combat Toggle"), [this] { SendKey(kTabKey); }));
    transmit->setAutoDefault(false);
    connect(transmit, &QPushButton::clicked, this, &RemoteControlDialog::Arm);
    layout->addWidget(transmit);

    auto* sayRow = new QHBoxLayout;
    auto* sayLabel = new QLabel(tr("Remote Sa&y:"));
    sayLabel->setBuddy(say);
    sayRow->addWidget(sayLabel);
    sayRow->addWidget(say);
    sayRow->addWidget(button(tr("S&peak"), &RemoteControlDialog::Speak));
    connect(say, &QLineEdit::returnPressed, this, &RemoteControlDialog::Speak);
    layout->addLayout(sayRow);

    auto* movement = new QGroupBox(tr("Remote Movement"));
    auto* grid = new QGridLayout(movement);
    for (const MoveButton& move : kMoveButtons) {
        const int keyCode = move.keyCode;
        grid->addWidget(button(QString::fromLatin1(move.text), [this, keyCode] { SendKey(keyCode); }),
                        move.row, move.column);
    }
    grid->addWidget(new QLabel(tr("Arrow Keys also Remotely Move")), 3, 0, 1, 3);
    layout->addWidget(movement);

    auto* closeRow = new QHBoxLayout;
    closeRow->addStretch();
    closeRow->addWidget(button(tr("OK"), &QDialog::accept));
    closeRow->addWidget(button(tr("Cancel"), &QDialog::reject));
    layout->addLayout(closeRow);

    WidenForTitle(this);
    qApp->installEventFilter(this);
}

RemoteControlDialog::~RemoteControlDialog() {
    qApp->removeEventFilter(this);
}

QByteArray RemoteControlDialog::Password() const {
    return LineSafe(password->text());
}

void RemoteControlDialog::SendKey(int keyCode) {
    sender.SendLine(Commands::RemoteKey(nick, Password(), keyCode));
}

void RemoteControlDialog::Speak() {
    sender.SendLine(Commands::RemoteText(nick, Password(), LineSafe(say->text())));
}

void RemoteControlDialog::Arm() {
    armed = true;
    transmit->setText(tr("Next Key Pressed Will be Sent"));
}

bool RemoteControlDialog::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() != QEvent::KeyPress || !watched->isWidgetType())
        return false;
    // A key is first delivered to the focus widget; deliveries to its parents come after.
    auto* widget = static_cast<QWidget*>(watched);
    const QWidget* focus = QApplication::focusWidget();
    if ((focus && widget != focus) || (widget != this && !isAncestorOf(widget)))
        return false;
    return TransmitKey(watched, *static_cast<QKeyEvent*>(event));
}

bool RemoteControlDialog::TransmitKey(QObject* receiver, const QKeyEvent& key) {
    const int keyCode = VirtualKeyCode(key.key());
    if (!armed) {
        // Arrow keys move the member, except where they move the cursor of a text field.
        if (!IsArrowKey(key.key()) || qobject_cast<QLineEdit*>(receiver))
            return false;
        SendKey(keyCode);
        return true;
    }
    const QString text = key.text();
    if (keyCode) {
        SendKey(keyCode);
    } else if (!text.isEmpty() && text.front().isPrint()) {
        const QByteArray bytes = LineSafe(text.left(1));
        sender.SendLine(bytes.size() == 1 ? Commands::RemoteChar(nick, Password(), bytes[0])
                                          : Commands::RemoteText(nick, Password(), bytes));
    } else {
        return false; // a key with neither a code nor a character: stay armed
    }
    armed = false;
    transmit->setText(tr("Trasmit Next Key Pressed"));
    // The key goes on to its normal handling.
    return false;
}
