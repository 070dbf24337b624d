#pragma once
#include "app/AccountCommands.h"
#include "net/Autoexec.h"

#include <QDialog>
#include <QList>
#include <functional>
#include <utility>

struct AppSettings;
class LineSender;
class ProfileStore;
class Prompts;
class QCheckBox;
class QComboBox;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QSpinBox;
class QTabWidget;

struct PreferencesServices {
    AppSettings& settings;
    ProfileStore& profile; // for the autoexec file's name
    Prompts& prompts;
    LineSender& sender;
    // The account as the server last reported it, read when the Account page is first shown and
    // again on OK (server lines may arrive while the sheet is open).
    std::function<AccountState()> account;
};

// The preferences sheet "Your Prefrences" with its pages Misc, Autoexec, Account and Comfort. Every
// control shows its setting; OK stores them all, writes the autoexec script when its page was
// shown and sends the account changes. Cancel changes nothing.
class PreferencesDialog : public QDialog {
    Q_OBJECT
public:
    enum Page { Misc, Autoexec, Account, Comfort };

    explicit PreferencesDialog(PreferencesServices services, QWidget* parent = nullptr);

    QTabWidget* Pages() const { return pages; }
    QPlainTextEdit* ScriptEdit() const { return script; }
    QPushButton* ChangePasswordButton() const { return changePassword; }

    void accept() override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QWidget* MakeMiscPage();
    QWidget* MakeAutoexecPage();
    QWidget* MakeAccountPage();
    QWidget* MakeComfortPage();
    QCheckBox* BoundCheckBox(const QString& text, bool AppSettings::*field, QWidget* parent);
    void OnPageShown(int index);
    void LoadScript();
    void LoadAccount();
    void SaveScript();

    PreferencesServices services;
    QTabWidget* pages;
    QList<std::pair<QCheckBox*, bool AppSettings::*>> checkBoxes;
    QSpinBox* scrollBack;
    QLineEdit* quitMessage;
    QLineEdit* gotoCommand;
    QLineEdit* mentionWords;
    QPlainTextEdit* script;
    QLineEdit* nick;
    QLineEdit* description;
    QLineEdit* email;
    QComboBox* shardList;
    QPushButton* changePassword;
    bool scriptShown = false;
    bool accountShown = false;
    QString scriptPath;
    AutoexecScript scriptRead;
};
