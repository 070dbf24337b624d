#include "map/LandmarkDialog.h"
#include "common/Facets.h"
#include "map/ColourButton.h"
#include "map/LandmarkIconImages.h"
#include "map/MapSprites.h"
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPixmap>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSpinBox>

namespace {
// A new landmark's colour when it comes without one.
const QColor kDefaultColour(255, 215, 0);
} // namespace

LandmarkDialog::LandmarkDialog(const Landmark& original, const QStringList& categories, QWidget* parent)
    : QDialog(parent), landmark(original) {
    const bool note = landmark.kind == LandmarkKind::Note;
    const bool adding = landmark.id == 0;
    setWindowTitle(note ? (adding ? tr("Add Note") : tr("Edit Note"))
                        : (adding ? tr("Add Landmark") : tr("Edit Landmark")));
    auto* form = new QFormLayout;
    if (note) {
        textEdit = new QPlainTextEdit(landmark.name, this);
        textEdit->setTabChangesFocus(true);
        form->addRow(tr("&Text:"), textEdit);
        connect(textEdit, &QPlainTextEdit::textChanged, this, &LandmarkDialog::UpdateOk);
    } else {
        nameEdit = new QLineEdit(landmark.name, this);
        form->addRow(tr("&Name:"), nameEdit);
        connect(nameEdit, &QLineEdit::textChanged, this, &LandmarkDialog::UpdateOk);
        categoryBox = new QComboBox(this);
        categoryBox->setEditable(true);
        categoryBox->addItems(categories);
        categoryBox->setCurrentText(landmark.category);
        form->addRow(tr("&Category:"), categoryBox);
        colourButton = new ColourButton(tr("C&olour"), this);
        colourButton->SetWireValue(ToWireColour(landmark.colour.isValid() ? landmark.colour : kDefaultColour));
        form->addRow(tr("C&olour:"), colourButton);
        iconBox = new QComboBox(this);
        for (const QString& icon : QStringList{QString()} + LandmarkIcons())
            iconBox->addItem(LandmarkIconImages::Title(icon), icon);
        iconBox->setCurrentIndex(std::max(0, iconBox->findData(landmark.icon)));
        form->addRow(tr("&Icon:"), iconBox);
        ColourIcons();
        connect(colourButton, &ColourButton::ColourChanged, this, &LandmarkDialog::ColourIcons);
    }
    facetBox = new QComboBox(this);
    for (int facet = 0; facet < kFacetCount; ++facet)
        facetBox->addItem(FacetName(facet));
    facetBox->setCurrentIndex(IsFacet(landmark.facet) ? landmark.facet : 0);
    form->addRow(tr("&Facet:"), facetBox);
    xBox = new QSpinBox(this);
    yBox = new QSpinBox(this);
    auto* position = new QHBoxLayout;
    position->addWidget(xBox);
    position->addWidget(yBox);
    // A layout is no buddy: the label's key goes to the first box.
    auto* positionLabel = new QLabel(tr("&Position:"), this);
    positionLabel->setBuddy(xBox);
    form->addRow(positionLabel, position);
    FacetChosen();
    xBox->setValue(landmark.x);
    yBox->setValue(landmark.y);
    connect(facetBox, &QComboBox::currentIndexChanged, this, &LandmarkDialog::FacetChosen);

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(buttons);
    UpdateOk();
}

void LandmarkDialog::ColourIcons() {
    LandmarkIconImages icons;
    const QColor colour(WireColour(colourButton->WireValue()));
    for (int i = 0; i < iconBox->count(); ++i)
        iconBox->setItemIcon(i, QPixmap::fromImage(icons.Icon(iconBox->itemData(i).toString(), colour, 16)));
}

void LandmarkDialog::FacetChosen() {
    const FacetInfo& facet = kFacets[facetBox->currentIndex()];
    xBox->setRange(0, facet.width - 1);
    yBox->setRange(0, facet.height - 1);
}

void LandmarkDialog::UpdateOk() {
    const QString text = textEdit ? textEdit->toPlainText() : nameEdit->text();
    if (auto* buttons = findChild<QDialogButtonBox*>())
        buttons->button(QDialogButtonBox::Ok)->setEnabled(!text.trimmed().isEmpty());
}

Landmark LandmarkDialog::Result() const {
    Landmark result = landmark;
    if (textEdit) {
        result.name = textEdit->toPlainText();
    } else {
        result.name = nameEdit->text().trimmed();
        result.category = categoryBox->currentText().trimmed();
        result.colour = QColor(WireColour(colourButton->WireValue()));
        result.icon = iconBox->currentData().toString();
    }
    result.facet = facetBox->currentIndex();
    result.x = xBox->value();
    result.y = yBox->value();
    return result;
}
