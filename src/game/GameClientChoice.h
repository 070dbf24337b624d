#pragma once
#include <QStringList>

class QWidget;

// Asks which game client to attach to, offering each by its number and title (text from other
// programs, shown plainly); returns the index of the choice, or -1 on Cancel.
int ChooseGameClient(const QStringList& titles, QWidget* parent);
