#include "game/SecondAgeQuestion.h"

#include "common/AppSettings.h"
#include "common/Prompts.h"

void AskSecondAgeClient(Prompts& prompts, AppSettings& settings) {
    const bool secondAge = prompts.AskYesNo(
        QStringLiteral(
            "If you are using the Ultima Online: The Second Age (UO Gold) \nclient click on yes, if "
            "not click no.  \nYou can change these settings later from the preferences menu.."),
        QStringLiteral("Are you using the Second Age Client?"));
    settings.UsingUOT2A = secondAge;
    if (secondAge)
        settings.ShowBugList = true;
}
