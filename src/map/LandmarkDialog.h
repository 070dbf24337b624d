#pragma once
#include "landmarks/Landmark.h"
#include <QDialog>

class ColourButton;
class QComboBox;
class QLineEdit;
class QPlainTextEdit;
class QSpinBox;

// Adds or edits a landmark (name, category, colour, icon, facet and position) or a note (its
// text, facet and position). OK stays disabled while the name or text is empty.
class LandmarkDialog : public QDialog {
    Q_OBJECT
public:
    LandmarkDialog(const Landmark& landmark, const QStringList& categories, QWidget* parent = nullptr);
    // The landmark as edited; its id and zoom are those it came with.
    Landmark Result() const;

    QLineEdit* nameEdit = nullptr;
    QPlainTextEdit* textEdit = nullptr;
    QComboBox* categoryBox = nullptr;
    ColourButton* colourButton = nullptr;
    QComboBox* iconBox = nullptr;
    QComboBox* facetBox = nullptr;
    QSpinBox* xBox = nullptr;
    QSpinBox* yBox = nullptr;

private:
    void ColourIcons();
    void FacetChosen();
    void UpdateOk();

    Landmark landmark;
};
