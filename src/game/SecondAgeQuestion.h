#pragma once

struct AppSettings;
class Prompts;

// Asks whether the player uses the Second Age client, which reads the position at the other
// address; "Yes" also enables the bug list.
void AskSecondAgeClient(Prompts& prompts, AppSettings& settings);
