#include "app/CKelvorApp.h"
#include <QApplication>

int main(int argc, char** argv) {
    QApplication application(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Vantor"));
    int result = 1;
    {
        CKelvorApp app;
        if (app.Start())
            result = QApplication::exec();
    }
    return result;
}
