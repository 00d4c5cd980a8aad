// Saves a picture of the window as a user sees it during a conversion, for the README.
//   window_screenshot OUTPUT.png [FILE-OR-FOLDER...]
// The files and folders are added as the command line adds them; the second row is shown as
// being converted. Under a window manager the picture includes the window's frame.
#include <QApplication>
#include <QScreen>
#include <QTimer>

#include "app/form1.h"
#include "app/startup.h"
#include "convert/progressbar.h"
#include "joblist/joblistview.h"

namespace {

// The window with the frame the window manager drew around it, or the window alone when
// there is no frame to take.
QPixmap Picture(Form1& window) {
    const QRect frame = window.frameGeometry();
    if (frame.size() == window.size() || window.screen() == nullptr) {
        return window.grab();
    }
    return window.screen()->grabWindow(0, frame.x(), frame.y(), frame.width(), frame.height());
}

}  // namespace

int main(int argc, char** argv) {
    QApplication application(argc, argv);
    PrepareApplication();
    if (argc < 2) {
        std::fprintf(stderr, "usage: window_screenshot OUTPUT.png [FILE-OR-FOLDER...]\n");
        return 2;
    }
    Form1 window;
    window.setProgramFolder(QStringLiteral(PROGRAM_DIR));
    window.Form_Load();
    QList<QByteArray> items;
    for (int i = 2; i < argc; ++i) {
        items << QByteArray(argv[i]);
    }
    AddCommandLineItems(window, items);
    JobListView& list = *window.ListView1;
    if (list.jobs().count() >= 2) {
        list.selectPosition(2);
        window.ProgressBar1->setValue(100.0 / list.jobs().count());
        window.ProgressBar1->setText(QStringLiteral("Processing: ") +
                                     list.jobs().textOfRow(2).section(u'/', -1));
    }
    window.move(40, 40);
    window.show();
    QTimer::singleShot(1500, [&] {
        const bool saved = Picture(window).save(QString::fromLocal8Bit(argv[1]));
        QApplication::exit(saved ? 0 : 1);
    });
    return application.exec();
}
