#include "app/GameLaunchDialog.h"
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

GameLaunchDialog::GameLaunchDialog(const QString& command, const QStringList& candidates, bool launching,
                                   QWidget* parent)
    : QDialog(parent) {
    setWindowTitle(launching ? tr("Launch Game") : tr("Game Command"));
    auto* layout = new QVBoxLayout(this);
    auto* label =
        new QLabel(tr("&Command that starts the game (Vantor starts it as its own child, so that it "
                      "may read the game's position):"),
                   this);
    label->setWordWrap(true);
    layout->addWidget(label);
    auto* row = new QHBoxLayout;
    commandEdit = new QLineEdit(command, this);
    commandEdit->setMinimumWidth(420);
    label->setBuddy(commandEdit);
    row->addWidget(commandEdit);
    auto* browse = new QPushButton(tr("&Browse..."), this);
    connect(browse, &QPushButton::clicked, this, &GameLaunchDialog::Browse);
    row->addWidget(browse);
    layout->addLayout(row);

    auto* found = new QLabel(candidates.isEmpty() ? tr("No game client was found in your Wine prefixes.")
                                                  : tr("Game clients found in your Wine prefixes:"),
                             this);
    layout->addWidget(found);
    candidateList = new QListWidget(this);
    candidateList->addItems(candidates);
    candidateList->setVisible(!candidates.isEmpty());
    connect(candidateList, &QListWidget::currentTextChanged, commandEdit, &QLineEdit::setText);
    layout->addWidget(candidateList);
    if (command.isEmpty() && !candidates.isEmpty())
        candidateList->setCurrentRow(0);

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    if (launching)
        buttons->button(QDialogButtonBox::Ok)->setText(tr("&Launch"));
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);
}

QString GameLaunchDialog::Command() const {
    return commandEdit->text().trimmed();
}

void GameLaunchDialog::Browse() {
    const QString file = QFileDialog::getOpenFileName(this, tr("Game Program"), QDir::homePath());
    if (file.isEmpty())
        return;
    const QString quoted = QLatin1Char('"') + file + QLatin1Char('"');
    commandEdit->setText(file.endsWith(QLatin1String(".exe"), Qt::CaseInsensitive)
                             ? QStringLiteral("wine ") + quoted
                             : quoted);
}
