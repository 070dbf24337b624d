#pragma once
#include "chat/Registry.h"
#include "net/StateListener.h"
#include <QDialog>

class LineSender;
class Prompts;
class QLabel;
class QLineEdit;
class QTreeWidget;

// "Channel Registration": asks the server for a channel's registry and edits it. User-list
// changes are sent at once; the description and bot name on OK when they were changed.
class ChannelRegistrationDialog : public QDialog, public StateListener {
    Q_OBJECT
public:
    ChannelRegistrationDialog(const QByteArray& channel, LineSender& sender, StateListenerRegistry& registry,
                              Prompts& prompts, QWidget* parent = nullptr, uint32_t requestNumber = 0);
    ~ChannelRegistrationDialog() override;

    uint32_t StateIdentifier() const override { return requestNumber; }
    void HandleState(const QByteArray& reply, uint32_t identifier) override;

    void RemoveUser();
    // Edits the focused row's modes; the dialog for the modes is passed the current ones and
    // returns the new ones, or nothing when cancelled.
    void EditUserMode();
    void Unregister();
    void accept() override;

    QTreeWidget* users;
    QLineEdit* description;
    QLineEdit* botName;
    // Runs the "Edit User Mode in Registered Channel" dialog; replaceable for tests.
    std::function<std::optional<RegisteredModes>(const RegisteredModes&)> askModes;

private:
    void RequestRegistry();
    void CloseWithMessage(const QString& text);
    void Fill();

    QByteArray channel;
    LineSender& sender;
    StateListenerRegistry& registry;
    Prompts& prompts;
    uint32_t requestNumber;
    RegistryInfo info;
    QLabel* createdBy;
    QLabel* createdAt;
    QLabel* updatedBy;
    QLabel* updatedAt;
};
