#include "chat/ChannelPropertiesDialog.h"
#include "chat/ChannelState.h"
#include "chat/EditedText.h"
#include "common/DialogWidth.h"
#include "common/WireText.h"
#include "net/Commands.h"
#include <QCheckBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QSpinBox>
#include <climits>

ChannelPropertiesDialog::ChannelPropertiesDialog(const ChannelState& channel, QWidget* parent)
    : QDialog(parent), topic(new QLineEdit(DecodeWireText(channel.Topic()))),
      key(new QLineEdit(DecodeWireText(channel.Key()))), limit(new QSpinBox), channelName(channel.Name()),
      currentTopic(channel.Topic()), current{channel.Modes(), channel.Key(), channel.Limit()},
      shownLimit(int(std::min<uint32_t>(channel.Limit(), INT_MAX))) {
    setWindowTitle(tr("Channel Mode Properties: %1").arg(DecodeWireText(channelName)));
    WidenForTitle(this);
    limit->setRange(0, INT_MAX);
    limit->setValue(shownLimit);
    auto* form = new QFormLayout(this);
    const std::pair<uint8_t, QString> boxes[] = {
        {ModeInviteOnly, tr("&Invite Only (+i)")},      {ModeNoOutside, tr("&No Outside Messages (+n)")},
        {ModeTopicOps, tr("Only Ops set &Topic (+t)")}, {ModeKeyed, tr("Channel is &Keyed (+k)")},
        {ModeLimit, tr("Channel Member &Limit (+l)")},  {ModeModerated, tr("&Moderated (+m)")},
        {ModePrivate, tr("&Private/No Maps (+p)")},     {ModeSecret, tr("&Secret Channel (+s)")}};
    for (const auto& [bit, text] : boxes) {
        auto* box = new QCheckBox(text);
        box->setChecked(channel.Modes() & bit);
        flags.append({bit, box});
        form->addRow(box);
        if (bit == ModeKeyed)
            form->addRow(tr("Ke&y:"), key);
        if (bit == ModeLimit)
            form->addRow(tr("M&embers"), limit);
    }
    form->addRow(tr("T&opic"), topic);
    form->addRow(new QLabel(tr("Note: If you are not a channel operator you cannot set these flags")));
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    form->addRow(buttons);
}

QByteArrayList ChannelPropertiesDialog::ChangeLines() const {
    QByteArrayList lines;
    const QByteArray newTopic = EditedWireText(topic->text(), currentTopic);
    if (newTopic != currentTopic)
        lines.append(Commands::Topic(channelName, newTopic));
    // A limit beyond the spin box's range shows as its maximum; left there, it is unchanged.
    const uint32_t wantedLimit = limit->value() == shownLimit ? current.limit : uint32_t(limit->value());
    ChannelModeSettings wanted{0, EditedWireText(key->text(), current.key), wantedLimit};
    for (const auto& [bit, box] : flags)
        if (box->isChecked())
            wanted.modes |= bit;
    const QByteArray mode = ChannelModeChangeLine(channelName, current, wanted);
    if (!mode.isEmpty())
        lines.append(mode);
    return lines;
}
