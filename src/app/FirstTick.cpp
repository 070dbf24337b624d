#include "app/FirstTick.h"
#include "common/AppSettings.h"
#include "game/SecondAgeQuestion.h"

bool RunFirstTick(AppSettings& settings, Prompts& prompts, FirstTickShell& shell, bool connectRequested) {
    if (shell.MacroPanelExists())
        return true;
    const QString version = QString::fromLatin1(kProgramVersion);
    if (settings.VersionInUse != version) {
        // Declining leaves VersionInUse as it was, so the terms are asked for again next time.
        if (!shell.AcceptAgreement()) {
            shell.CloseMainWindow();
            return false;
        }
        settings.VersionInUse = version;
        AskSecondAgeClient(prompts, settings);
    }
    shell.CreateMacroPanel();
    if (settings.ConnectOnStartup || connectRequested)
        shell.AutoConnect();
    return true;
}
