#pragma once
#include <QDialog>

// The terms of use that must be accepted before this version of the program runs.
// Accepted means "I Agree"; every other way of closing it declines.
class AgreementDialog : public QDialog {
    Q_OBJECT
public:
    explicit AgreementDialog(QWidget* parent = nullptr);

    // Runs the dialog modally; true when the user agreed.
    static bool Ask(QWidget* parent);
};
