#pragma once
#include "common/Prompts.h"
#include <QPointer>

class QWidget;

// Prompts as modal message boxes over the given window, with their texts shown as plain text.
class QtPrompts : public Prompts {
public:
    explicit QtPrompts(QWidget* parent = nullptr) : parent(parent) {}

    void MessageBox(const QString& text, const QString& caption) override;
    bool AskYesNo(const QString& text, const QString& caption) override;

private:
    QPointer<QWidget> parent;
};
