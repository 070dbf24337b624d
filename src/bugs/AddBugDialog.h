#pragma once
#include <QDialog>
#include <optional>

class QLineEdit;

// "Add New Bug": one line describing the bug. Also used by the map's "Report Bug At..".
class AddBugDialog : public QDialog {
    Q_OBJECT
public:
    explicit AddBugDialog(QWidget* parent = nullptr);

    // The description, or none when the user cancels.
    static std::optional<QString> Ask(QWidget* parent);

private:
    QLineEdit* description;
};
