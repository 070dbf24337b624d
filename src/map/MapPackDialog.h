#pragma once
#include <QDialog>

class QHBoxLayout;
class QLineEdit;

// "No Map Pack installed": asks for the folder that holds the map pack.
class MapPackDialog : public QDialog {
    Q_OBJECT
public:
    explicit MapPackDialog(QWidget* parent = nullptr);

    QString Folder() const;
    // The row of buttons beside "&Browse", for further ways to get a map pack.
    QHBoxLayout* ButtonRow() const { return buttonRow; }

    // Runs the dialog; the chosen folder, or empty text when cancelled or left empty.
    static QString Ask(QWidget* parent);

private:
    QLineEdit* folderEdit;
    QHBoxLayout* buttonRow;
};
