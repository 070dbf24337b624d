#pragma once
#include <QDialog>

// "About Vantor": the version, the build, the computer's memory, credits and the web page.
class AboutDialog : public QDialog {
    Q_OBJECT
public:
    explicit AboutDialog(QWidget* parent = nullptr);
};

// Total physical memory in kilobytes; 0 when the system does not tell.
quint64 TotalMemoryKb();
