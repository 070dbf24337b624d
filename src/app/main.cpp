#include "app/Application.h"
#include <QApplication>

int main(int argc, char** argv) {
    QApplication application(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Vantor"));
    int result = 1;
    {
        Application app;
        if (app.Start())
            result = QApplication::exec();
    }
    return result;
}
