#include "chat/LandmarkOffers.h"
#include "common/ColourMarks.h"
#include "common/WireText.h"
#include "landmarks/LandmarkShare.h"
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QToolButton>

LandmarkOffers::LandmarkOffers(Adder add, QWidget* parent)
    : QWidget(parent), add(std::move(add)), rows(new QVBoxLayout(this)) {
    rows->setContentsMargins(0, 0, 0, 0);
    rows->setSpacing(0);
    hide();
}

int LandmarkOffers::Count() const {
    return rows->count();
}

void LandmarkOffers::Offer(const QByteArray& sender, const Landmark& landmark) {
    if (Count() >= kMaxOffers) {
        QLayoutItem* oldest = rows->takeAt(0);
        delete oldest->widget();
        delete oldest;
    }
    auto* row = new QWidget;
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(4, 2, 4, 2);
    auto* text = new QLabel(DecodeWireText(sender) + QLatin1Char(' ') + LandmarkShareText(landmark) +
                            QStringLiteral(" \u2014"));
    text->setTextFormat(Qt::PlainText);
    text->setTextInteractionFlags(Qt::TextSelectableByMouse);
    auto* addButton = new QPushButton(tr("Add"));
    addButton->setToolTip(tr("Add this landmark to your own landmarks"));
    auto* dismiss = new QToolButton;
    dismiss->setText(QStringLiteral("\u2715"));
    dismiss->setToolTip(tr("Do not add it"));
    dismiss->setAccessibleName(tr("Dismiss"));
    layout->addWidget(text, 1);
    layout->addWidget(addButton);
    layout->addWidget(dismiss);
    rows->addWidget(row);
    show();

    // The row goes at once; it is deleted later as its button's click is still running.
    const auto close = [this, row] {
        rows->removeWidget(row);
        row->setParent(nullptr);
        row->deleteLater();
        setVisible(Count() > 0);
    };
    connect(addButton, &QPushButton::clicked, this, [this, landmark, close] {
        const QByteArray name = landmark.name.toUtf8();
        emit Answered(add(landmark) ? Colour(3) + "Landmark '" + name + "' added to your landmarks."
                                    : Colour(4) + "Landmark '" + name + "' could not be added.");
        close();
    });
    connect(dismiss, &QToolButton::clicked, this, close);
}
