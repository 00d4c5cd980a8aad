// Saves a picture of the window as a user sees it during a conversion, for the README.
//   window_screenshot OUTPUT.png
#include <QApplication>
#include <QDir>
#include <QStyleFactory>
#include <QTimer>

#include "app/form1.h"
#include "convert/progressbar.h"
#include "joblist/joblistview.h"

int main(int argc, char** argv) {
    QApplication application(argc, argv);
    application.setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
    if (argc != 2) {
        std::fprintf(stderr, "usage: window_screenshot OUTPUT.png\n");
        return 2;
    }
    Form1 window;
    window.setProgramFolder(QStringLiteral(PROGRAM_DIR));
    window.Form_Load();
    const QDir samples(QStringLiteral(PROGRAM_DIR "/Samples"));
    for (const QString& name : samples.entryList(QDir::Files, QDir::Name)) {
        window.ListView1->jobs().append(samples.filePath(name));
    }
    window.ListView1->selectPosition(2);
    window.ProgressBar1->setValue(40);
    window.ProgressBar1->setText(QStringLiteral("Processing: Annual Report.ps"));
    window.show();
    QTimer::singleShot(500, [&] {
        const bool saved = window.grab().save(QString::fromLocal8Bit(argv[1]));
        QApplication::exit(saved ? 0 : 1);
    });
    return application.exec();
}
