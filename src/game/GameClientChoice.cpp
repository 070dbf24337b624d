/*
 * Builds a modal dialog that lists each game client as a numbered entry in a combo box, with OK
 * and Cancel, and returns the position of the chosen entry. Titles are reduced to single spaces,
 * and blank titles get a placeholder, so every entry stays readable.
 */
#include "game/GameClientChoice.h"

#include "common/DialogWidth.h"

#include <QComboBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QLabel>
#include <QVBoxLayout>

int ChooseGameClient(const QStringList& titles, QWidget* parent) {
    QDialog dialog(parent);
    dialog.setWindowTitle(QObject::tr("Attach to UO"));
    auto* list = new QComboBox;
    for (qsizetype i = 0; i < titles.size(); ++i) {
        QString title = titles[i].simplified(); // no line breaks or tabs from another program
        if (title.isEmpty())
            title = QObject::tr("(no title)");
        list->addItem(QObject::tr("Client %1: %2").arg(QString::number(i + 1), title));
    }
    auto* label = new QLabel(QObject::tr("Several game clients are running. &Attach to:"));
    label->setBuddy(list);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
    QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    auto* layout = new QVBoxLayout(&dialog);
    layout->addWidget(label);
    layout->addWidget(list);
    layout->addWidget(buttons);
    WidenForTitle(&dialog);
    // Items were added in list order, so the combo index is also the index into titles; Cancel or
    // closing the dialog gives -1.
    return dialog.exec() == QDialog::Accepted ? list->currentIndex() : -1;
}
