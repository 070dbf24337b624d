#pragma once
#include "chat/MemberCommands.h"
#include <QDialog>

class ChannelState;
class QCheckBox;
class QLineEdit;
class QSpinBox;

// "Channel Mode Properties": the channel's topic, key, limit and mode flags. The state itself
// changes only when the server's events arrive.
class ChannelPropertiesDialog : public QDialog {
    Q_OBJECT
public:
    ChannelPropertiesDialog(const ChannelState& channel, QWidget* parent = nullptr);

    // The "/topic" and "/mode" lines for what was changed.
    QByteArrayList ChangeLines() const;

    QLineEdit* topic;
    QLineEdit* key;
    QSpinBox* limit;
    QList<std::pair<uint8_t, QCheckBox*>> flags;

private:
    QByteArray channelName;
    QByteArray currentTopic;
    ChannelModeSettings current;
    int shownLimit;
};
