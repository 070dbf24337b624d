#pragma once
#include <QDialog>

class GameLink;
class GameWindowSystem;
class QCheckBox;
class QPushButton;
class QSpinBox;
struct MouseMacro;

// "Setup Mouse Click Macro": where a mouse macro clicks, in client coordinates of the game
// window. The finder takes the position of the next left-button release anywhere on the
// screen: the dialog grabs the pointer until then.
class MouseClickSetup : public QDialog {
    Q_OBJECT
public:
    MouseClickSetup(GameLink& link, GameWindowSystem& system, QWidget* parent = nullptr);

    void SetMacro(const MouseMacro& macro);
    // The key text of the macro: "d:X Y" for a double click, else "m:X Y".
    QString KeyText() const;
    bool IsFinding() const { return finding; }

protected:
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    void StartFinding();

    GameLink& link;
    GameWindowSystem& system;
    QCheckBox* doubleClick;
    QSpinBox* x;
    QSpinBox* y;
    QPushButton* find;
    bool finding = false;
};
