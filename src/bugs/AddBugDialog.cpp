#include "bugs/AddBugDialog.h"

#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

AddBugDialog::AddBugDialog(QWidget* parent) : QDialog(parent), description(new QLineEdit(this)) {
    setWindowTitle(tr("Add New Bug"));
    auto* label = new QLabel(tr("&Enter a description of the bug:"), this);
    label->setBuddy(description);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(label);
    layout->addWidget(description);
    layout->addWidget(buttons);
    resize(420, sizeHint().height());
}

std::optional<QString> AddBugDialog::Ask(QWidget* parent) {
    AddBugDialog dialog(parent);
    if (dialog.exec() != QDialog::Accepted)
        return std::nullopt;
    return dialog.description->text();
}
