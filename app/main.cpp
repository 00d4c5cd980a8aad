#include <QApplication>
#include <QStyleFactory>

#include "app/form1.h"

int main(int argc, char** argv) {
    QApplication application(argc, argv);
    // One style everywhere, so the progress bar shows its text on the bar itself.
    application.setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
    Form1 window;
    window.Form_Load();
    window.show();
    return application.exec();
}
