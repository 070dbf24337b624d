#include "chat/ChannelRegistrationDialog.h"
#include "chat/EditedText.h"
#include "common/DialogWidth.h"
#include "common/Prompts.h"
#include "common/WireText.h"
#include "net/Commands.h"
#include "net/LineSender.h"
#include <QCheckBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QRandomGenerator>
#include <QTreeWidget>

namespace {
QLabel* PlainLabel() {
    auto* label = new QLabel;
    label->setTextFormat(Qt::PlainText);
    return label;
}

std::optional<RegisteredModes> RunModeDialog(QWidget* parent, const RegisteredModes& modes) {
    QDialog dialog(parent);
    dialog.setWindowTitle(QObject::tr("Edit User Mode in Registered Channel"));
    auto* form = new QFormLayout(&dialog);
    form->addRow(new QLabel(QObject::tr("Alters Selected User")));
    form->addRow(new QLabel(QObject::tr("Modes: \n(An absence of all modes = always invited)")));
    QCheckBox* op = new QCheckBox(QObject::tr("&Op"));
    QCheckBox* voice = new QCheckBox(QObject::tr("&Voice"));
    QCheckBox* war = new QCheckBox(QObject::tr("&War"));
    QCheckBox* ban = new QCheckBox(QObject::tr("&Ban"));
    op->setChecked(modes.op), voice->setChecked(modes.voice), war->setChecked(modes.war),
        ban->setChecked(modes.ban);
    for (QCheckBox* box : {op, voice, war, ban})
        form->addRow(box);
    form->addRow(new QLabel(QObject::tr("Note: All User List changes are immediate")));
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
    QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    form->addRow(buttons);
    if (dialog.exec() != QDialog::Accepted)
        return std::nullopt;
    return RegisteredModes{op->isChecked(), voice->isChecked(), war->isChecked(), ban->isChecked()};
}
} // namespace

ChannelRegistrationDialog::ChannelRegistrationDialog(const QByteArray& channel, LineSender& sender,
                                                     StateListenerRegistry& registry, Prompts& prompts,
                                                     QWidget* parent, uint32_t requestNumber)
    : QDialog(parent), users(new QTreeWidget), description(new QLineEdit), botName(new QLineEdit),
      channel(channel), sender(sender), registry(registry), prompts(prompts),
      requestNumber(requestNumber ? requestNumber : QRandomGenerator::global()->bounded(65536u)),
      createdBy(PlainLabel()), createdAt(PlainLabel()), updatedBy(PlainLabel()), updatedAt(PlainLabel()) {
    setWindowTitle(tr("Channel Registration: %1").arg(DecodeWireText(channel)));
    WidenForTitle(this);
    askModes = [this](const RegisteredModes& modes) { return RunModeDialog(this, modes); };
    users->setRootIsDecorated(false);
    users->setHeaderLabels({tr("User"), tr("Mode"), tr("Updated By"), tr("Updated On")});
    const int widths[] = {80, 40, 80, 180};
    for (int column = 0; column < 4; ++column)
        users->setColumnWidth(column, widths[column]);
    users->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(users, &QWidget::customContextMenuRequested, this, [this](const QPoint& at) {
        QMenu menu(this);
        menu.addAction(tr("&Remove User"), this, &ChannelRegistrationDialog::RemoveUser);
        menu.addAction(tr("&Edit User Mode"), this, &ChannelRegistrationDialog::EditUserMode);
        menu.exec(users->viewport()->mapToGlobal(at));
    });

    auto* form = new QFormLayout(this);
    form->addRow(tr("Channel Created by:"), createdBy);
    form->addRow(tr("Channel Created at:"), createdAt);
    form->addRow(tr("Channel &Description:"), description);
    form->addRow(tr("&Bot Name:"), botName);
    form->addRow(tr("Last Updated by:"), updatedBy);
    form->addRow(tr("Last Updated at:"), updatedAt);
    form->addRow(users);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
    connect(buttons->addButton(tr("Re&move User"), QDialogButtonBox::ActionRole), &QPushButton::clicked, this,
            &ChannelRegistrationDialog::RemoveUser);
    connect(buttons->addButton(tr("&Edit User Mode"), QDialogButtonBox::ActionRole), &QPushButton::clicked,
            this, &ChannelRegistrationDialog::EditUserMode);
    connect(buttons->addButton(tr("&Unregister Channel"), QDialogButtonBox::ActionRole),
            &QPushButton::clicked, this, &ChannelRegistrationDialog::Unregister);
    connect(buttons, &QDialogButtonBox::accepted, this, &ChannelRegistrationDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    form->addRow(buttons);

    registry.AddStateListener(this);
    RequestRegistry();
}

ChannelRegistrationDialog::~ChannelRegistrationDialog() {
    registry.RemoveStateListener(this);
}

void ChannelRegistrationDialog::RequestRegistry() {
    sender.SendLine(Commands::ClientState(requestNumber, channel));
}

void ChannelRegistrationDialog::HandleState(const QByteArray& reply, uint32_t identifier) {
    if (identifier != requestNumber)
        return;
    const qsizetype rowsBefore = info.users.size();
    switch (ApplyRegistryLine(info, reply)) {
    case RegistryReply::Stored:
        if (info.users.size() > rowsBefore) {
            const RegisteredUser& user = info.users.last();
            auto* row = new QTreeWidgetItem(users);
            const QByteArray columns[] = {user.nick, user.mode, user.updatedBy, user.updatedOn};
            for (int column = 0; column < 4; ++column)
                row->setText(column, DecodeWireText(columns[column]));
            row->setData(0, Qt::UserRole, user.nick);
        }
        break;
    case RegistryReply::End:
        Fill();
        break;
    case RegistryReply::NotOp:
        CloseWithMessage(tr("You cannot view this since you are not an op in the channel!"));
        break;
    case RegistryReply::NonOp:
        CloseWithMessage(tr("You are not a channel op.  You cannot view/edit these settings."));
        break;
    case RegistryReply::Unregistered: {
        const QPointer<ChannelRegistrationDialog> guard(this);
        const bool yes = prompts.AskYesNo(
            tr("This Channel is Unregistered.\n\nWould you like to register the channel?"), windowTitle());
        if (!guard)
            break;
        if (yes) {
            sender.SendLine(Commands::Register(channel));
            RequestRegistry();
        } else {
            reject();
        }
        break;
    }
    case RegistryReply::Unknown:
        break;
    }
}

// The channel window, and this dialog with it, may close while the message is shown.
void ChannelRegistrationDialog::CloseWithMessage(const QString& text) {
    const QPointer<ChannelRegistrationDialog> guard(this);
    prompts.MessageBox(text, windowTitle());
    if (guard)
        reject();
}

void ChannelRegistrationDialog::Fill() {
    createdBy->setText(DecodeWireText(info.creator));
    createdAt->setText(DecodeWireText(info.createdAt));
    updatedBy->setText(DecodeWireText(info.updatedBy));
    updatedAt->setText(DecodeWireText(info.updatedAt));
    botName->setText(DecodeWireText(info.botName));
    description->setText(DecodeWireText(info.description));
}

void ChannelRegistrationDialog::RemoveUser() {
    QTreeWidgetItem* row = users->currentItem();
    if (!row)
        return;
    if (users->topLevelItemCount() <= 1) {
        prompts.MessageBox(tr("To Remove final user, you must unregister the channel!"), windowTitle());
        return;
    }
    sender.SendLine(Commands::RemoveUser(channel, row->data(0, Qt::UserRole).toByteArray()));
    delete row;
}

void ChannelRegistrationDialog::EditUserMode() {
    QTreeWidgetItem* row = users->currentItem();
    if (!row)
        return;
    const std::optional<RegisteredModes> modes = askModes(RegisteredModes::FromText(row->text(1).toUtf8()));
    if (!modes)
        return;
    row->setText(1, QString::fromLatin1(modes->Text()));
    sender.SendLine(Commands::EditUser(channel, row->data(0, Qt::UserRole).toByteArray(), modes->Value()));
}

void ChannelRegistrationDialog::Unregister() {
    // The registry is lost for good, so the box warns and Enter answers No.
    auto* box = new QMessageBox(QMessageBox::Warning, windowTitle(),
                                tr("Are you sure you want to unregister the channel?\nAll userlist data will "
                                   "be lost and map data will be vulnerable to crashes\n"),
                                QMessageBox::Yes | QMessageBox::No, this);
    box->setDefaultButton(QMessageBox::No);
    const QPointer<QMessageBox> guard(box);
    const bool yes = box->exec() == QMessageBox::Yes;
    if (!guard) // the channel window closed meanwhile, and this dialog with it
        return;
    delete box;
    if (!yes)
        return;
    sender.SendLine(Commands::Unregister(channel));
    reject();
}

void ChannelRegistrationDialog::accept() {
    const QByteArray newBot = EditedWireText(botName->text(), info.botName);
    const QByteArray newDescription = EditedWireText(description->text(), info.description);
    if (newBot != info.botName)
        sender.SendLine(Commands::BotName(channel, newBot));
    if (newDescription != info.description)
        sender.SendLine(Commands::ChanDescription(channel, newDescription));
    QDialog::accept();
}
