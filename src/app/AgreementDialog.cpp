#include "app/AgreementDialog.h"
#include "common/AppSettings.h"
#include <QDialogButtonBox>
#include <QLabel>
#include <QLinearGradient>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

const char kTerms[] =
    "Vantor Terms of Use\n"
    "\n"
    "Vantor is provided free of charge, as it is, without any warranty. You use it at your own "
    "risk; its authors are not liable for any loss or damage that comes from using it, including "
    "the loss of game items, characters or accounts.\n"
    "\n"
    "Vantor reads your character's position from the game client and sends it to the Corvane "
    "server you connect to, where the members of your channels can see it. Do not connect to a "
    "server you do not trust.\n"
    "\n"
    "Macros and remote control send keys and mouse clicks to the game. Make sure that using them "
    "is allowed by the rules of the shard you play on; you alone are responsible for how you use "
    "them.\n"
    "\n"
    "Be courteous in chat. Server operators may remove users who harass others or abuse the "
    "service.\n"
    "\n"
    "Ultima Online is a trademark of its owners. Vantor is not made, endorsed or supported by "
    "them.\n"
    "\n"
    "Click \"I Agree\" to accept these terms and continue, or \"I Disagree\" to end the program.";

QPixmap Banner(int width) {
    QPixmap banner(width, 64);
    QPainter painter(&banner);
    QLinearGradient gradient(0, 0, width, 0);
    gradient.setColorAt(0, QColor(20, 40, 90));
    gradient.setColorAt(1, QColor(150, 120, 60));
    painter.fillRect(banner.rect(), gradient);
    painter.setPen(Qt::white);
    QFont font = painter.font();
    font.setPointSize(20);
    font.setBold(true);
    painter.setFont(font);
    painter.drawText(banner.rect().adjusted(16, 0, 0, 0), Qt::AlignVCenter | Qt::AlignLeft,
                     QStringLiteral("Vantor ") + QString::fromLatin1(kProgramVersion));
    return banner;
}

} // namespace

AgreementDialog::AgreementDialog(QWidget* parent) : QDialog(parent) {
    setWindowTitle(QStringLiteral("Vantor Terms of Use"));
    setModal(true);

    auto* picture = new QLabel;
    picture->setPixmap(Banner(480));

    auto* terms = new QPlainTextEdit(QString::fromLatin1(kTerms));
    terms->setReadOnly(true);
    terms->setMinimumHeight(220);

    auto* buttons = new QDialogButtonBox;
    QPushButton* agree = buttons->addButton(QStringLiteral("I &Agree"), QDialogButtonBox::AcceptRole);
    buttons->addButton(QStringLiteral("I &Disagree"), QDialogButtonBox::RejectRole);
    agree->setDefault(true);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(picture, 0, Qt::AlignHCenter);
    layout->addWidget(terms);
    layout->addWidget(buttons);
}

bool AgreementDialog::Ask(QWidget* parent) {
    AgreementDialog dialog(parent);
    return dialog.exec() == QDialog::Accepted;
}
