#pragma once
#include <QDialog>

struct AppSettings;
class GameLink;
class GameWindowSystem;
class MacroEngine;
class MacroTable;
class PasswordKeyring;
class Prompts;
class QCheckBox;
class QLabel;
class QTableView;

// What the macro panel works on; all must outlive it.
struct MacroPanelServices {
    MacroTable& table;
    MacroEngine& engine;
    AppSettings& settings;
    GameLink& link;
    GameWindowSystem& system;
    Prompts& prompts;
    PasswordKeyring& keyring; // keeps the remote password
};

// "Vantor Macro Control": the modeless panel with the macro table and the switches of the macros
// and of remote control. It is hidden and shown, not closed, for the life of the program, and
// is a window of its own that is minimised apart from the main window.
class MacroPanel : public QDialog {
    Q_OBJECT
public:
    explicit MacroPanel(MacroPanelServices services, QWidget* parent = nullptr);

    QTableView* Table() const { return view; }
    // Opens the mouse click setup for the key cell of the row.
    void EditMouseMacro(int row);
    void SetRemotePassword();
    void DeleteFocusedMacro();

signals:
    void VisibleChanged(bool visible);

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void UpdatePasswordNote();

    MacroPanelServices services;
    QTableView* view;
    QCheckBox* useMacros;
    QLabel* passwordNote;
    bool keyringMissingSaid = false;
};
