#include "app/PreferencesDialog.h"

#include "app/ChangePasswordDialog.h"
#include "common/AppSettings.h"
#include "common/Prompts.h"
#include "net/LineSender.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QVBoxLayout>
#include <climits>

namespace {

struct BoxBinding {
    const char* text;
    bool AppSettings::*field;
};

const BoxBinding kChatBoxes[] = {
    {QT_TRANSLATE_NOOP("PreferencesDialog", "Auto Rejoin on &Kick"), &AppSettings::AutoRejoinOnKick},
    {QT_TRANSLATE_NOOP("PreferencesDialog", "Auto Join on &Invite"), &AppSettings::AutoJoinOnInvite},
    {QT_TRANSLATE_NOOP("PreferencesDialog", "&Hide Nickname in Chat"), &AppSettings::HideNickname},
    {QT_TRANSLATE_NOOP("PreferencesDialog", "Hide Join/Parts/&Quits"), &AppSettings::HideJoinsPartsQuits},
    {QT_TRANSLATE_NOOP("PreferencesDialog", "Use &Timestamps"), &AppSettings::UseTimestamps},
    {QT_TRANSLATE_NOOP("PreferencesDialog", "Time stamps as 3:07 (12-hour, &without AM/PM)"),
     &AppSettings::ClassicTimestamps},
};

const BoxBinding kOtherBoxes[] = {
    {QT_TRANSLATE_NOOP("PreferencesDialog", "Use Se&xtant Coordinates in TitleBar"),
     &AppSettings::ShowSextantInTitleBar},
    {QT_TRANSLATE_NOOP("PreferencesDialog", "Show Coordinates in &UO's title Bar"),
     &AppSettings::ShowSextantinUOtitlebar},
    {QT_TRANSLATE_NOOP("PreferencesDialog", "Using Ultima Online: The Second A&ge"),
     &AppSettings::UsingUOT2A},
};

const BoxBinding kConnectionBoxes[] = {
    {QT_TRANSLATE_NOOP("PreferencesDialog", "&Reconnect when the connection is lost"),
     &AppSettings::Reconnect},
    {QT_TRANSLATE_NOOP("PreferencesDialog", "Keep a &log of every chat window"), &AppSettings::Logging},
    {QT_TRANSLATE_NOOP("PreferencesDialog", "Re&join the channels open at exit after the next login"),
     &AppSettings::RejoinAtStart},
};

const BoxBinding kMentionBoxes[] = {
    {QT_TRANSLATE_NOOP("PreferencesDialog", "&Highlight lines that name me"), &AppSettings::Mentions},
    {QT_TRANSLATE_NOOP("PreferencesDialog", "Desktop &notifications while Vantor is in the background"),
     &AppSettings::Notifications},
};

QLabel* Note(const QString& text, QWidget* parent) {
    auto* note = new QLabel(text, parent);
    note->setTextFormat(Qt::PlainText);
    return note;
}

} // namespace

PreferencesDialog::PreferencesDialog(PreferencesServices services, QWidget* parent)
    : QDialog(parent), services(std::move(services)), pages(new QTabWidget(this)) {
    setWindowTitle(tr("Your Prefrences"));
    pages->addTab(MakeMiscPage(), tr("Misc"));
    pages->addTab(MakeAutoexecPage(), tr("Autoexec"));
    pages->addTab(MakeAccountPage(), tr("Account"));
    pages->addTab(MakeComfortPage(), tr("Comfort"));
    pages->setCurrentIndex(Misc);
    connect(pages, &QTabWidget::currentChanged, this, &PreferencesDialog::OnPageShown);

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(pages);
    layout->addWidget(buttons);
}

QCheckBox* PreferencesDialog::BoundCheckBox(const QString& text, bool AppSettings::*field, QWidget* parent) {
    auto* box = new QCheckBox(text, parent);
    box->setChecked(services.settings.*field);
    checkBoxes.append({box, field});
    return box;
}

QWidget* PreferencesDialog::MakeMiscPage() {
    auto* page = new QWidget;
    const AppSettings& settings = services.settings;

    auto* chat = new QGroupBox(tr("Miscellanious Settings for Chat Windows"), page);
    auto* chatLayout = new QFormLayout(chat);
    for (const BoxBinding& binding : kChatBoxes)
        chatLayout->addRow(BoundCheckBox(tr(binding.text), binding.field, chat));
    scrollBack = new QSpinBox(chat);
    scrollBack->setRange(0, INT_MAX);
    scrollBack->setValue(settings.ScrollBackLines);
    chatLayout->addRow(tr("Number of Lines in &Scrollback:"), scrollBack);
    quitMessage = new QLineEdit(settings.DefaultQuitMessage, chat);
    chatLayout->addRow(tr("&Default Quit Message:"), quitMessage);

    auto* other = new QGroupBox(tr("Other Settings"), page);
    auto* otherLayout = new QFormLayout(other);
    for (const BoxBinding& binding : kOtherBoxes)
        otherLayout->addRow(BoundCheckBox(tr(binding.text), binding.field, other));
    gotoCommand = new QLineEdit(settings.GotoCommand, other);
    otherLayout->addRow(tr("Got&o Command:"), gotoCommand);

    auto* layout = new QVBoxLayout(page);
    layout->addWidget(chat);
    layout->addWidget(other);
    layout->addStretch();
    return page;
}

QWidget* PreferencesDialog::MakeAutoexecPage() {
    auto* page = new QWidget;
    auto* commands = new QGroupBox(tr("Upon Connection perform these commands:"), page);
    script = new QPlainTextEdit(commands);
    script->setLineWrapMode(QPlainTextEdit::NoWrap);
    script->installEventFilter(this);
    auto* commandsLayout = new QVBoxLayout(commands);
    commandsLayout->addWidget(script);
    commandsLayout->addWidget(Note(tr("Use Ctrl-Enter to add multiple lines"), commands));

    auto* layout = new QVBoxLayout(page);
    layout->addWidget(commands);
    layout->addWidget(BoundCheckBox(tr("Run on Connect"), &AppSettings::RunAutoexecOnConnect, page));
    layout->addWidget(
        BoundCheckBox(tr("Auto-Connect on Program Startup"), &AppSettings::ConnectOnStartup, page));
    return page;
}

QWidget* PreferencesDialog::MakeAccountPage() {
    auto* page = new QWidget;
    auto* account = new QGroupBox(tr("Your Account Settings"), page);
    nick = new QLineEdit(account);
    description = new QLineEdit(account);
    email = new QLineEdit(account);
    shardList = new QComboBox(account);
    changePassword = new QPushButton(tr("Change Password"), account);
    connect(changePassword, &QPushButton::clicked, this,
            [this] { ChangePasswordDialog::Run(this, this->services.prompts, this->services.sender); });
    auto* fields = new QFormLayout(account);
    fields->addRow(Note(tr("Editable ONLY when connected!"), account));
    fields->addRow(tr("&Nickname:"), nick);
    fields->addRow(tr("Real/Name &Description:"), description);
    fields->addRow(tr("&E-mail:"), email);
    fields->addRow(tr("UO &Server:"), shardList);
    fields->addRow(changePassword);

    auto* layout = new QVBoxLayout(page);
    layout->addWidget(account);
    layout->addStretch();
    return page;
}

QWidget* PreferencesDialog::MakeComfortPage() {
    auto* page = new QWidget;
    auto* connection = new QGroupBox(tr("Connection and Logs"), page);
    auto* connectionLayout = new QVBoxLayout(connection);
    for (const BoxBinding& binding : kConnectionBoxes)
        connectionLayout->addWidget(BoundCheckBox(tr(binding.text), binding.field, connection));

    auto* mentions = new QGroupBox(tr("Mentions"), page);
    auto* mentionsLayout = new QFormLayout(mentions);
    mentionsLayout->addRow(BoundCheckBox(tr(kMentionBoxes[0].text), kMentionBoxes[0].field, mentions));
    mentionWords = new QLineEdit(services.settings.MentionWords, mentions);
    mentionWords->setPlaceholderText(tr("healer, guild raid"));
    mentionsLayout->addRow(tr("Also these &words (commas between):"), mentionWords);
    mentionsLayout->addRow(BoundCheckBox(tr(kMentionBoxes[1].text), kMentionBoxes[1].field, mentions));
    QLabel* note = Note(tr("A mention marks its tab in its own colour and is kept in View > Mentions. "
                           "No notification is shown while the game is in front, full screen."),
                        mentions);
    note->setWordWrap(true);
    mentionsLayout->addRow(note);

    auto* layout = new QVBoxLayout(page);
    layout->addWidget(connection);
    layout->addWidget(mentions);
    layout->addStretch();
    return page;
}

void PreferencesDialog::OnPageShown(int index) {
    if (index == Autoexec && !scriptShown)
        LoadScript();
    else if (index == Account && !accountShown)
        LoadAccount();
}

void PreferencesDialog::LoadScript() {
    scriptShown = true;
    scriptPath = kAutoExecFile.Path(services.profile);
    scriptRead = ReadAutoexecScript(scriptPath);
    if (scriptRead.state == AutoexecScript::State::TooLarge) {
        script->setReadOnly(true);
        script->setPlaceholderText(tr("The script file %1 is too large to edit here.").arg(scriptPath));
        return;
    }
    script->setPlainText(scriptRead.text);
}

void PreferencesDialog::LoadAccount() {
    accountShown = true;
    const QStringList entries = ShardListEntries();
    shardList->addItems(entries);
    shardList->setCurrentIndex(-1);
    const AccountState current = services.account();
    if (!current.registered) {
        for (QWidget* field :
             {static_cast<QWidget*>(nick), static_cast<QWidget*>(description), static_cast<QWidget*>(email),
              static_cast<QWidget*>(shardList), static_cast<QWidget*>(changePassword)})
            field->setEnabled(false);
        return;
    }
    nick->setText(current.nick);
    description->setText(current.description);
    email->setText(current.email);
    shardList->setCurrentIndex(ShardListSelection(entries, current.shard));
}

bool PreferencesDialog::eventFilter(QObject* watched, QEvent* event) {
    // In the script box as everywhere in the sheet, Enter means OK; Ctrl+Enter starts a new line.
    if (watched == script && event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
            if (!key->modifiers().testFlag(Qt::ControlModifier))
                accept();
            else if (!script->isReadOnly())
                script->insertPlainText(QStringLiteral("\n"));
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

void PreferencesDialog::accept() {
    AppSettings& settings = services.settings;
    for (const auto& [box, field] : std::as_const(checkBoxes))
        settings.*field = box->isChecked();
    settings.ScrollBackLines = scrollBack->value();
    settings.DefaultQuitMessage = quitMessage->text();
    settings.GotoCommand = gotoCommand->text();
    settings.MentionWords = mentionWords->text();
    QDialog::accept();

    if (scriptShown)
        SaveScript();
    if (accountShown) {
        const AccountState current = services.account();
        const int entry = shardList->currentIndex();
        const AccountState page{true, nick->text(), description->text(), email->text(),
                                entry < 0 ? current.shard : ShardNumberOfEntry(shardList->itemText(entry))};
        for (const QByteArray& line : AccountCommands(page, current))
            services.sender.SendLine(line);
    }
}

void PreferencesDialog::SaveScript() {
    if (scriptRead.state == AutoexecScript::State::TooLarge)
        return;
    if (!WriteAutoexecScript(scriptPath, script->toPlainText(), scriptRead))
        services.prompts.MessageBox(tr("Error Saving Autoexec file!"), QStringLiteral("Vantor"));
}
