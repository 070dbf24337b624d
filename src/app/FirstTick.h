#pragma once

struct AppSettings;
class Prompts;

// The main frame's side of the start-up steps that wait for the first position tick.
class FirstTickShell {
public:
    virtual ~FirstTickShell() = default;
    // Shows the agreement screen; true when the user accepts the terms.
    virtual bool AcceptAgreement() = 0;
    virtual bool MacroPanelExists() const = 0;
    // Creates the macro panel hidden.
    virtual void CreateMacroPanel() = 0;
    // Connects with the Connect dialog confirming itself (the auto-connect request set and cleared).
    virtual void AutoConnect() = 0;
    // Closes the main frame through the normal shut-down, which saves the settings.
    virtual void CloseMainWindow() = 0;
};

// The start-up steps of the first tick: the agreement and the Second Age question when this version
// has not run before, the hidden macro panel and the connect on start-up (also when the command
// line asked for it). Does nothing once the macro panel exists. Made for PositionTimer's
// first-tick hook: returns false when the user declined the agreement, the main frame is closing
// and the rest of the tick must not run.
bool RunFirstTick(AppSettings& settings, Prompts& prompts, FirstTickShell& shell, bool connectRequested = false);
