#pragma once
#include <QDialog>

class QLineEdit;
class QListWidget;

// Asks for the command that starts the game, offering the Windows clients found in the
// player's Wine prefixes.
class GameLaunchDialog : public QDialog {
    Q_OBJECT
public:
    // `launching`: the dialog is asked before the game starts, so its button says Launch.
    GameLaunchDialog(const QString& command, const QStringList& candidates, bool launching,
                     QWidget* parent = nullptr);

    QString Command() const;

private:
    void Browse();

    QLineEdit* commandEdit;
    QListWidget* candidateList;
};
