#pragma once
#include <QDialog>

class QLabel;
class QLineEdit;

// "No Map Pack installed": asks for the folder that holds the map pack, or makes one from the
// player's game files. A folder that holds no usable pack is refused with the reason.
class MapPackDialog : public QDialog {
    Q_OBJECT
public:
    explicit MapPackDialog(QWidget* parent = nullptr);

    QString Folder() const;

    // Runs the dialog; the chosen folder, or empty text when cancelled or left empty.
    static QString Ask(QWidget* parent);

private:
    QLineEdit* folderEdit;
    QLabel* problemLabel;
};
