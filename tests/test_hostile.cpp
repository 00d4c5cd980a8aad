// Broken and hostile input through the real window and the real converter: the window stays
// usable, the batch goes on, every failure is named, nothing is lost, nothing outside the
// output is written and nothing hangs.
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>
#include <QLineEdit>
#include <QMessageBox>
#include <QMimeData>
#include <QPushButton>
#include <QRadioButton>
#include <QRandomGenerator>
#include <QStandardPaths>
#include <QUrl>
#include <QtTest>

#include "convert/conversionrun.h"
#include "convert/progressbar.h"
#include "ground/settings.h"
#include "joblist/joblistcommands.h"
#include "joblist/joblistview.h"
#include "tests/testsupport.h"
#include "tests/windowfixture.h"

using namespace testsupport;

namespace {

const char kCloseDuringRun[] = "--close-during-run";

struct Batch : WindowFixture {
    Batch() {
        start();
        window->Option2->setChecked(true);
    }
    QString add(const QString& name, const QByteArray& content) {
        const QString path = sources.filePath(name);
        WriteFile(path, content);
        window->ListView1->jobs().append(path);
        return path;
    }
    void press() { QTest::mouseClick(window->PushButton2, Qt::LeftButton); }
    const ScriptedDesktop::Message& finalMessage() const { return desktop.messages.last(); }

    QTemporaryDir sources;
};

QByteArray RandomBytes(int size) {
    QRandomGenerator generator(20261213);
    QByteArray bytes(size, Qt::Uninitialized);
    for (char& byte : bytes) {
        byte = char(generator.bounded(256));
    }
    return bytes;
}

void MakeUnixSocket(const QString& path) {
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    qstrncpy(address.sun_path, QFile::encodeName(path).constData(), sizeof(address.sun_path));
    ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address));
    ::close(fd);
}

// A mount point that anyone may write to but from which nothing may be run, if there is one.
QString WritableNoexecFolder() {
    QFile mounts("/proc/self/mounts");
    mounts.open(QIODevice::ReadOnly);
    for (const QByteArray& line : mounts.readAll().split('\n')) {
        const QList<QByteArray> fields = line.split(' ');
        if (fields.size() > 3 && fields[3].split(',').contains("noexec") &&
            fields[3].split(',').contains("rw") && ::access(fields[1].constData(), W_OK) == 0) {
            return QString::fromLocal8Bit(fields[1]);
        }
    }
    return {};
}

}  // namespace

class HostileTest : public QObject {
    Q_OBJECT
private:
    QTemporaryDir m_config;

private slots:
    void initTestCase() {
        WindowFixture::isolateSettings(m_config.path());
        qputenv("NCONVERT_CPU_SECONDS", "2");
    }
    void init() { WindowFixture::forgetAllSettings(); }

    void hostilePostScriptInOneBatch() {
        Batch b;
        QTemporaryDir shared;  // the user's shared temporary folder
        qputenv("TMPDIR", QFile::encodeName(shared.path()));
        WriteFile(shared.filePath("victim"), "keep me");
        const QByteArray s = QFile::encodeName(shared.path());
        struct Case {
            const char* name;
            QByteArray content;
        };
        const QList<Case> failing = {
            {"syntax.ps", "%!PS\n/a { (unclosed\n"},
            {"truncated.ps", PostScriptPages(3).left(150)},
            {"random.ps", RandomBytes(4096)},
            {"empty.ps", ""},
            {"loop.ps", "%!PS\n{ 1 pop } loop\n"},
            {"passwd.ps", "%!PS\n(/etc/passwd) (r) file 99 string readstring pop pop showpage\n"},
            {"write.ps", "%!PS\n(" + s + "/planted) (w) file closefile showpage\n"},
            {"delete.ps", "%!PS\n(" + s + "/victim) deletefile showpage\n"},
            {"pipe.ps", "%!PS\n(%pipe%touch " + s + "/planted) (w) file closefile showpage\n"},
        };
        b.add("good1.ps", PostScriptPages(1));
        for (const Case& c : failing) {
            b.add(c.name, c.content);
            WriteFile(b.sources.filePath(QString(c.name).replace(".ps", ".pdf")), "earlier PDF");
        }
        b.add("good2.ps", PostScriptPages(2));
        const QStringList before = ListTree(b.sources.path());

        b.press();
        qunsetenv("TMPDIR");

        QCOMPARE(b.desktop.messages.size(), 1);
        QVERIFY(b.finalMessage().text.startsWith(
            QString("Done.\r\r%1 of 11 files could not be converted.").arg(failing.size())));
        for (const Case& c : failing) {
            QVERIFY2(b.finalMessage().details.contains(b.sources.filePath(c.name)), c.name);
            QCOMPARE(ReadFile(b.sources.filePath(QString(c.name).replace(".ps", ".pdf"))),
                     QByteArray("earlier PDF"));
            QCOMPARE(ReadFile(b.sources.filePath(c.name)), c.content);
        }
        QVERIFY(b.finalMessage().details.contains("processing time"));
        QCOMPARE(PdfPageCount(b.sources.filePath("good1.pdf")), 1);
        QCOMPARE(PdfPageCount(b.sources.filePath("good2.pdf")), 2);
        QStringList expected = before + QStringList{"good1.pdf", "good2.pdf"};
        expected.sort();
        QCOMPARE(ListTree(b.sources.path()), expected);
        QCOMPARE(ListTree(shared.path()), QStringList({"victim"}));
        QCOMPARE(ReadFile(shared.filePath("victim")), QByteArray("keep me"));
        QVERIFY(b.window->isEnabled());
        QVERIFY(!b.window->conversionRun().converting());
    }

    void awkwardNamesThroughAFolderAdd() {
        Batch b;
        QStringList names = {"two  spaces.ps",   "it's \"quoted\".ps", "$(touch pwned).ps",
                             "`touch pwned`.ps", "page%d.ps",          "-dNOSAFER.ps",
                             "@args.ps",         "line\nbreak.ps",     QString(251, u'n') + ".ps"};
        // A path near the system's limit of 4096 bytes.
        QString deep = b.sources.path();
        while (deep.size() < 3900) {
            deep += "/" + QString(200, u'd');
        }
        QVERIFY(QDir().mkpath(deep));
        for (const QString& name : names) {
            WriteFile(b.sources.filePath(name), PostScriptPages(1));
        }
        WriteFile(deep + "/deep.ps", PostScriptPages(1));
        // A name that is not UTF-8 cannot be shown or passed on; the scan leaves it out.
        const QByteArray notUtf8 = QFile::encodeName(b.sources.path()) + "/caf\xe9.ps";
        FILE* handle = std::fopen(notUtf8.constData(), "w");
        QVERIFY(handle);
        std::fclose(handle);

        b.desktop.textAnswers << "ps";
        b.desktop.folderAnswers << b.sources.path();
        QTest::mouseClick(b.window->PushButton4, Qt::LeftButton);
        QCOMPARE(b.window->ListView1->jobs().count(), names.size());
        // The scan stops at long paths; a file that deep comes in by a drop.
        b.window->jobListCommands().OLEDragDrop({deep + "/deep.ps"});
        names << deep.mid(b.sources.path().size() + 1) + "/deep.ps";
        b.press();
        ::unlink(notUtf8.constData());
        QVERIFY2(
            b.finalMessage().text ==
                QString("Done.\r\r%1 PDFs were written next to the originals.").arg(names.size()),
            qPrintable(b.finalMessage().details));
        for (const QString& name : names) {
            QVERIFY2(PdfPageCount(b.sources.filePath(name.left(name.size() - 3) + ".pdf")) == 1,
                     qPrintable(name.left(40)));
        }
        QVERIFY(!QFile::exists(b.sources.filePath("pwned")));
        QVERIFY(!QFile::exists("pwned"));
    }

    void trappedFoldersAndVanishedFiles() {
        Batch b;
        QTemporaryDir tree;
        MakeUnixSocket(tree.filePath("socket.ps"));
        QVERIFY(::mkfifo(QFile::encodeName(tree.filePath("fifo.ps")).constData(), 0600) == 0);
        QVERIFY(QDir().mkpath(tree.filePath("a/b")));
        QVERIFY(QFile::link(tree.path(), tree.filePath("a/b/up")));
        WriteFile(tree.filePath("keep.ps"), PostScriptPages(1));
        WriteFile(tree.filePath("a/gone.ps"), PostScriptPages(1));
        auto* data = new QMimeData;
        data->setUrls({QUrl::fromLocalFile(tree.path())});
        b.window->jobListCommands().OLEDragDrop(JobListCommands::DroppedPaths(*data));
        delete data;
        // No FIFO, no socket, and the link back up leads to a folder already walked.
        QCOMPARE(b.window->ListView1->jobs().rows(),
                 QStringList({tree.filePath("keep.ps"), tree.filePath("a/gone.ps")}));
        QFile::remove(tree.filePath("a/gone.ps"));
        b.window->ListView1->jobs().clear();
        b.window->ListView1->jobs().append(
            QStringList{tree.filePath("keep.ps"), tree.filePath("a/gone.ps")});
        b.press();
        QVERIFY(b.finalMessage().text.startsWith("Done.\r\r1 of 2 files could not be converted."));
        QVERIFY(b.finalMessage().details.contains(tree.filePath("a/gone.ps")));
        QVERIFY(b.finalMessage().details.contains("No such file"));
    }

    void treeAddedWhileConverting() {
        // One file at a time, so that the bar's share is the design's: rows started of rows.
        const ScopedVariable oneAtATime("BRINDLEWICK_JOBS", "1");
        Batch b;
        b.add("first.ps", PostScriptPages(1));
        b.add("second.ps", PostScriptPages(1));
        QTemporaryDir later;
        WriteFile(later.filePath("late.ps"), PostScriptPages(1));
        bool dropped = false;
        connect(b.window->ProgressBar1, &CaptionProgressBar::textChanged, this,
                [&](const QString& text) {
                    if (!dropped && text == "Processing: first.ps") {
                        dropped = true;
                        b.window->jobListCommands().OLEDragDrop({later.path()});
                    }
                });
        QList<int> values;
        connect(b.window->ProgressBar1, &QProgressBar::valueChanged, this,
                [&](int v) { values << v; });
        b.press();
        QVERIFY(dropped);
        QCOMPARE(b.window->ListView1->jobs().count(), 3);
        QCOMPARE(b.finalMessage().text,
                 QString("Done.\r\r2 PDFs were written next to the originals."));
        QVERIFY(QFile::exists(b.sources.filePath("second.pdf")));
        QVERIFY(!QFile::exists(later.filePath("late.pdf")));  // not part of this run
        QCOMPARE(values, QList<int>({50, 67, 0}));            // the new row counts in the share
    }

    void temporaryFolderProblems_data() {
        QTest::addColumn<QString>("kind");
        QTest::newRow("unset") << "unset";
        QTest::newRow("unwritable") << "unwritable";
        QTest::newRow("noexec") << "noexec";
        QTest::newRow("converter planted by another user") << "planted";
    }
    void temporaryFolderProblems() {
        QFETCH(QString, kind);
        Batch b;
        QTemporaryDir runtime;
        QString plantedPath;
        bool mountedNoexec = false;
        if (kind == "unset") {
            qunsetenv("TEMP");
            qputenv("XDG_RUNTIME_DIR", QFile::encodeName(runtime.path()));
        } else if (kind == "unwritable") {
            qputenv("TEMP", "/proc");  // not writable even by root
        } else if (kind == "noexec") {
            QString folder = WritableNoexecFolder();
            if (folder.isEmpty() &&
                QProcess::execute("mount", {"-t", "tmpfs", "-o", "noexec,size=8m", "tmpfs",
                                            runtime.path()}) == 0) {
                folder = runtime.path();
                mountedNoexec = true;
            }
            if (folder.isEmpty()) {
                QSKIP("no writable noexec mount here, and none can be made");
            }
            qputenv("TEMP", QFile::encodeName(folder));
            QFile::remove(folder + "/nconvert.exe");
        } else {
            if (::geteuid() != 0) {
                QSKIP("only root can give a file to another user");
            }
            plantedPath = b.tempFolder.filePath("nconvert.exe");
            WriteFile(plantedPath, "#!/bin/sh\ntouch \"$5.owned\"\n");
            ::chmod(QFile::encodeName(plantedPath).constData(), 0755);
            QVERIFY(::chown(QFile::encodeName(plantedPath).constData(), 65534, 65534) == 0);
        }
        b.add("a.ps", PostScriptPages(1));
        b.press();
        if (mountedNoexec) {
            QProcess::execute("umount", {runtime.path()});
        }
        qputenv("TEMP", QFile::encodeName(b.tempFolder.path()));
        qunsetenv("XDG_RUNTIME_DIR");
        // A folder that lets no program run still takes the converter, which then runs from
        // a copy in memory.
        if (kind == "unset" || kind == "noexec") {
            QCOMPARE(b.finalMessage().text,
                     QString("Done.\r\r1 PDF was written next to the originals."));
            QCOMPARE(ListTree(runtime.path()), QStringList());
            return;
        }
        QVERIFY(b.finalMessage().text.startsWith("Done.\r\r1 of 1 files could not be converted."));
        QVERIFY(!QFile::exists(b.sources.filePath("a.pdf.owned")));
        QCOMPARE(b.desktop.reports().size(), 1);
        QVERIFY(b.desktop.reports()[0].contains("PushButton2_Click at line 116\r"));
        if (kind == "planted") {
            QVERIFY(b.desktop.reports()[0].contains(plantedPath));
            QVERIFY(b.finalMessage().details.contains("the converter could not be prepared"));
            QVERIFY(QFile::exists(plantedPath));  // not ours to remove
            QFile::remove(plantedPath);
        }
    }

    void readOnlyOutputFolder() {
        Batch b;
        b.window->Option1->setChecked(true);
        b.window->Text1->setText("/proc/");
        b.add("a.ps", PostScriptPages(1));
        b.press();
        QVERIFY(b.finalMessage().text.startsWith("Done.\r\r1 of 1 files could not be converted."));
        QVERIFY(b.finalMessage().details.contains("cannot write into /proc"));
    }

    void corruptSettingsFile() {
        QVERIFY(QDir().mkpath(QFileInfo(WindowFixture::settingsFile()).path()));
        WriteFile(WindowFixture::settingsFile(),
                  RandomBytes(2000) + "\n[Brindlewick]\nOption1=maybe\n\0\0");
        WindowFixture f;
        Form1& window = f.start();
        // The damage is reported where start-up first reads the store; writing the sample list
        // then rewrites the file, and the word that is no Boolean is reported where it is read.
        const QStringList reports = f.desktop.reports();
        QCOMPARE(reports.size(), 2);
        QVERIFY(
            reports[0].contains("is damaged.\r\nin Marrowgate2021/08/31.Form1.Form_Load at "
                                "line 108\r"));
        QVERIFY(reports[1].startsWith(
            "Type mismatch\r\nin Marrowgate2021/08/31.Form1.Form_Load at line 138\r"));
        // Option1 keeps the state it had; the rest of start-up ran to its end.
        QVERIFY(window.Option1->isChecked());
        QVERIFY(!window.Option2->isChecked());
        const QString desktop =
            QStandardPaths::writableLocation(QStandardPaths::DesktopLocation) + u'/';
        QCOMPARE(window.Text1->text(), desktop);
        QCOMPARE(WindowFixture::storedValue("Output Folder"), desktop);
        QCOMPARE(window.windowTitle(), QString("Brindlewick"));
        QCOMPARE(window.ListView1->jobs().columnCount(), 1);
    }

    // Closing the window during a run, with the real dialogs and the real end of the program:
    // the user is asked, and after Yes the job under way ends as usual (here at its processing
    // time limit), the run puts the converter away, and then the program ends.
    void closingDuringARun() {
        QTemporaryDir dir;
        WriteFile(dir.filePath("slow.ps"), "%!PS\n{ 1 pop } loop\n");
        QProcess child;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert("TEMP", dir.path());
        environment.insert("NCONVERT_CPU_SECONDS", "3");
        child.setProcessEnvironment(environment);
        child.start(QCoreApplication::applicationFilePath(),
                    {kCloseDuringRun, dir.filePath("slow.ps"), m_config.path()});
        QVERIFY(child.waitForFinished(-1));
        QCOMPARE(child.exitCode(), 0);
        QCOMPARE(child.readAllStandardOutput(), QByteArray("Stop converting now?\n"));
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList({"slow.ps"}));
    }
};

// Child mode for closingDuringARun: starts a run of one file, closes the window during it and
// answers the question that follows with Yes, printing it.
static int CloseDuringRun(int argc, char** argv) {
    WindowFixture::isolateSettings(QString::fromLocal8Bit(argv[3]));
    QApplication application(argc, argv);
    Form1 window;  // the real dialogs and the real end of the program
    window.Form_Load();
    window.Option2->setChecked(true);
    window.show();
    window.ListView1->jobs().append(QString::fromLocal8Bit(argv[2]));
    QObject::connect(window.ProgressBar1, &CaptionProgressBar::textChanged,
                     [&](const QString& text) {
                         if (text.startsWith("Processing:")) {
                             QTimer::singleShot(300, &window, [&] { window.close(); });
                         }
                     });
    QTimer answer;
    QObject::connect(&answer, &QTimer::timeout, [] {
        if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
            // The program ends without flushing what is buffered.
            std::printf("%s\n", qPrintable(box->text()));
            std::fflush(stdout);
            box->button(QMessageBox::Yes)->click();
        }
    });
    answer.start(50);
    window.conversionRun().PushButton2_Click();
    return 1;  // only reached if the program did not end with the run
}

int main(int argc, char** argv) {
    if (argc == 4 && qstrcmp(argv[1], kCloseDuringRun) == 0) {
        return CloseDuringRun(argc, argv);
    }
    QApplication application(argc, argv);
    HostileTest test;
    return QTest::qExec(&test, argc, argv);
}
#include "test_hostile.moc"
