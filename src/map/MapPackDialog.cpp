#include "map/MapPackDialog.h"
#include "map/MapPack.h"
#include "mappack/MapPackMakerDialog.h"
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

MapPackDialog::MapPackDialog(QWidget* parent) : QDialog(parent) {
    setWindowTitle(tr("No Map Pack installed"));
    auto* text = new QLabel(
        tr("The overview map needs a map pack: four bitmaps named vellum.bmp, vellum2.bmp, vellum4.bmp and "
           "vellum8.bmp in one folder. Choose the folder of yours, or make one from your own game files."));
    text->setTextFormat(Qt::PlainText);
    text->setWordWrap(true);
    folderEdit = new QLineEdit;
    auto* browse = new QPushButton(tr("&Browse"));
    connect(browse, &QPushButton::clicked, this, [this] {
        const QString folder =
            QFileDialog::getExistingDirectory(this, tr("Select Map Pack's Location"), folderEdit->text());
        if (!folder.isEmpty())
            folderEdit->setText(folder);
    });
    // Makes the pack from the player's own game files and takes its folder.
    auto* make = new QPushButton(tr("Make from &Game Files..."));
    connect(make, &QPushButton::clicked, this, [this] {
        const QStringList files = MapPackMakerDialog::MakeMapPack(this, Folder());
        if (files.isEmpty())
            return;
        folderEdit->setText(QFileInfo(files.first()).absolutePath());
        accept();
    });
    auto* label = new QLabel(tr("Map pack &folder:"));
    label->setBuddy(folderEdit);
    auto* folderRow = new QHBoxLayout;
    folderRow->addWidget(folderEdit, 1);
    folderRow->addWidget(browse);
    folderRow->addWidget(make);
    problemLabel = new QLabel;
    problemLabel->setTextFormat(Qt::PlainText);
    problemLabel->setWordWrap(true);
    problemLabel->hide();
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
    // A folder that cannot serve is refused here, with the reason, so that another can be chosen.
    connect(buttons, &QDialogButtonBox::accepted, this, [this] {
        const QString problem = Folder().isEmpty() ? QString() : MapPack::FolderProblem(Folder());
        problemLabel->setText(problem);
        problemLabel->setVisible(!problem.isEmpty());
        if (problem.isEmpty()) {
            accept();
            return;
        }
        // Grows to show the reason whole, without squeezing the text above it.
        const int needed = heightForWidth(width());
        if (needed > height())
            resize(width(), needed);
    });
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(text);
    layout->addWidget(label);
    layout->addLayout(folderRow);
    layout->addWidget(problemLabel);
    layout->addWidget(buttons);
    resize(480, sizeHint().height());
}

QString MapPackDialog::Folder() const {
    return folderEdit->text().trimmed();
}

QString MapPackDialog::Ask(QWidget* parent) {
    // The map window may close while the dialog is open (its channel was closed): the dialog
    // then goes with it, so it must not live on this stack.
    QPointer<MapPackDialog> dialog = new MapPackDialog(parent);
    const bool accepted = dialog->exec() == QDialog::Accepted;
    if (!dialog)
        return {};
    const QString folder = accepted ? dialog->Folder() : QString();
    delete dialog;
    return folder;
}
