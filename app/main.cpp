#include <QApplication>

#include "app/form1.h"
#include "app/startup.h"

int main(int argc, char** argv) {
    QApplication application(argc, argv);
    PrepareApplication();
    Form1 window;
    window.Form_Load();
    window.show();
    // Qt has taken its own options out of the arguments; the rest name files and folders.
    QList<QByteArray> arguments;
    for (int i = 1; i < argc; ++i) {
        arguments << QByteArray(argv[i]);
    }
    AddCommandLineItems(window, arguments);
    return application.exec();
}
