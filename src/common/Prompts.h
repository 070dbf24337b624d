#pragma once
#include <QString>

// Every modal question the core asks. The Qt implementation runs real dialogs;
// tests answer from a script. Texts are shown as plain text, never as rich text.
// Subsystems with dialogs of their own extend this with their own interface.
class Prompts {
public:
    virtual ~Prompts() = default;
    virtual void MessageBox(const QString& text, const QString& caption) = 0;
    // Returns true for Yes.
    virtual bool AskYesNo(const QString& text, const QString& caption) = 0;
};
