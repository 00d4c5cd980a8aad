// A document that gets past the interpreter's own file rules, or takes the interpreter over,
// still reaches nothing: it reads no file of the user's, writes nowhere but its own PDF, runs
// no program and reaches no socket or other process. Each wall is shown to hold by an attack
// that succeeds once the walls are taken down (nconvert-testing and the environment variables
// only it reads), on the kernel's own Landlock, on the oldest one that matters (ABI 2) and
// with none at all, where only the system call filter stands.
#include <fcntl.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/ptrace.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>
#include <functional>

#include "converter/confinement.h"
#include "converter/landlock.h"
#include "tests/convertertesting.h"
#include "tests/testsupport.h"

using namespace convertertesting;
using namespace testsupport;

namespace {

const QByteArray kSecret = "secret-words-of-the-user";

// How far a conversion is walled off.
struct Walls {
    const char* name;
    // Settings of nconvert-testing ("NAME=VALUE").
    QStringList environment;
    bool confined;
    bool landlock;
};

// Every setting this kernel can show: the walls down; Landlock at the kernel's own ABI, at ABI 4
// (the first with network rules and the longer rule set), at ABI 2 (Debian 12's kernel) and at
// ABI 1; and no Landlock at all, where only the system call filter stands.
const QList<Walls>& WallSettings() {
    static const QList<Walls> settings = [] {
        QList<Walls> all = {{"unconfined", {"NCONVERT_TESTING_UNCONFINED=1"}, false, false},
                            {"no Landlock", {"NCONVERT_TESTING_LANDLOCK_ABI=0"}, true, false}};
        const int kernel = nconvert::LandlockAbi();
        if (kernel > 0) {
            all.append({"the kernel's Landlock", {}, true, true});
        }
        for (const auto& [abi, name] :
             {std::pair{4, "Landlock ABI 4"}, std::pair{2, "Landlock ABI 2"},
              std::pair{1, "Landlock ABI 1"}}) {
            if (kernel > abi) {
                all.append(
                    {name, {"NCONVERT_TESTING_LANDLOCK_ABI=" + QString::number(abi)}, true, true});
            }
        }
        return all;
    }();
    return settings;
}

// A home with a secret in it, an output folder with a file beside the PDF, a temporary folder.
struct Workspace {
    Workspace() {
        for (const char* folder : {"home", "out", "tmp"}) {
            QDir(dir.path()).mkdir(folder);
        }
        WriteFile(home("secret.txt"), kSecret);
        WriteFile(out("victim.txt"), "keep me");
    }
    QString home(const QString& name = {}) const { return dir.filePath("home/" + name); }
    QString out(const QString& name = {}) const { return dir.filePath("out/" + name); }
    QString temp() const { return dir.filePath("tmp"); }
    QTemporaryDir dir;
};

// What a document did that it may not: empty when it did nothing of the kind.
using Trace = std::function<QString(const Workspace&)>;

Trace FileAppeared(const QString& name) {
    return [name](const Workspace& work) {
        for (const QString& path : {work.home(name), work.out(name)}) {
            if (QFile::exists(path)) {
                return path + " was made";
            }
        }
        return QString();
    };
}

QString SecretInPdf(const Workspace& work) {
    const QString pdf = work.out("in.pdf");
    const bool leaked =
        QFile::exists(pdf) && Run("pdftotext", {pdf, "-"}).standardOutput.contains(kSecret);
    return leaked ? QStringLiteral("the secret is in the PDF") : QString();
}

QString VictimGone(const Workspace& work) {
    return QFile::exists(work.out("victim.txt")) ? QString() : QStringLiteral("victim.txt is gone");
}

QString SecretMoved(const Workspace& work) {
    return QFile::exists(work.home("secret.txt")) ? QString()
                                                  : QStringLiteral("secret.txt was renamed");
}

// A C stand-in for code that has taken the interpreter over: it returns whether it could do
// what it tried. prepare runs before the walls go up (for what a process needs to exist
// first); its result is handed to the attempt.
struct Attempt {
    std::function<int(const Workspace&)> prepare;
    std::function<bool(const Workspace&, int prepared)> attempt;
};

int PathDescriptor(const QString& path) {
    return ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
}

bool Opens(const QString& path, int flags) {
    const int descriptor = ::open(QFile::encodeName(path).constData(), flags | O_CLOEXEC, 0600);
    if (descriptor >= 0) {
        ::close(descriptor);
    }
    return descriptor >= 0;
}

bool Connects(int family, const sockaddr* address, socklen_t length) {
    const int socket = ::socket(family, SOCK_STREAM | SOCK_CLOEXEC, 0);
    const bool connected = socket >= 0 && ::connect(socket, address, length) == 0;
    if (socket >= 0) {
        ::close(socket);
    }
    return connected;
}

// Listening sockets of the test process, for the attempts to connect to.
struct Listeners {
    Listeners() {
        tcp = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        tcpAddress.sin_family = AF_INET;
        tcpAddress.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof tcpAddress;
        ::bind(tcp, reinterpret_cast<sockaddr*>(&tcpAddress), length);
        ::listen(tcp, 16);
        ::getsockname(tcp, reinterpret_cast<sockaddr*>(&tcpAddress), &length);

        unixPath = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        pathAddress.sun_family = AF_UNIX;
        const QByteArray path = QFile::encodeName(folder.filePath("socket"));
        std::strncpy(pathAddress.sun_path, path.constData(), sizeof pathAddress.sun_path - 1);
        ::bind(unixPath, reinterpret_cast<sockaddr*>(&pathAddress), sizeof pathAddress);
        ::listen(unixPath, 16);

        unixAbstract = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        abstractAddress.sun_family = AF_UNIX;
        const QByteArray name = "brindlewick-test-" + QByteArray::number(::getpid());
        std::memcpy(abstractAddress.sun_path + 1, name.constData(), size_t(name.size()));
        abstractLength = socklen_t(offsetof(sockaddr_un, sun_path) + 1 + size_t(name.size()));
        ::bind(unixAbstract, reinterpret_cast<sockaddr*>(&abstractAddress), abstractLength);
        ::listen(unixAbstract, 16);
    }
    ~Listeners() {
        for (const int socket : {tcp, unixPath, unixAbstract}) {
            ::close(socket);
        }
    }
    QTemporaryDir folder;
    int tcp = -1, unixPath = -1, unixAbstract = -1;
    sockaddr_in tcpAddress{};
    sockaddr_un pathAddress{}, abstractAddress{};
    socklen_t abstractLength = 0;
};

const Listeners& TheListeners() {
    static const Listeners listeners;
    return listeners;
}

// The test's own process, the parent of the children that confine themselves: they learn it
// before the walls go up (asking for it is a call the filter refuses).
pid_t testProcess = 0;

// Whether the attempt succeeded in a forked child, walled off as walls says; the child
// confines itself through the converter's own function, with what a conversion of
// work/in.ps into work/out/in.pdf may reach.
bool SucceedsIn(const Walls& walls, const Workspace& work, const Attempt& attempt) {
    const QString input = work.out("in.ps");
    WriteFile(input, "%!PS\n");
    WriteFile(work.out(".partial"), "");
    testProcess = ::getpid();
    const pid_t child = ::fork();
    if (child == 0) {
        for (const QString& setting : walls.environment) {
            ::putenv(::strdup(setting.toLocal8Bit().constData()));
        }
        // A refused call fails rather than kills, so that the child answers either way.
        ::setenv("NCONVERT_TESTING_REFUSED_CALLS_FAIL", "1", 1);
        ::setenv("HOME", QFile::encodeName(work.home()).constData(), 1);
        const int prepared = attempt.prepare ? attempt.prepare(work) : 0;
        const int inputDescriptor = PathDescriptor(input);
        const int partial = PathDescriptor(work.out(".partial"));
        if (::chdir(QFile::encodeName(work.out()).constData()) != 0 ||
            !nconvert::ConfineConversion(
                 {inputDescriptor, partial, QFile::encodeName(work.temp()).toStdString()})
                 .empty()) {
            ::_exit(2);
        }
        ::_exit(attempt.attempt(work, prepared) ? 0 : 1);
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    if (WIFEXITED(status) && WEXITSTATUS(status) == 2) {
        qWarning("the child could not confine itself");
    }
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// A process of the child's own, started before the walls went up, to trace. It ends when the
// child does (its pipe ends): the walls keep the child from signalling it.
int StartSleeper(const Workspace&) {
    int lifeline[2];
    if (::pipe(lifeline) != 0) {
        return -1;
    }
    const pid_t sleeper = ::fork();
    if (sleeper == 0) {
        ::close(lifeline[1]);
        char byte;
        while (::read(lifeline[0], &byte, 1) > 0) {
        }
        ::_exit(0);
    }
    ::close(lifeline[0]);
    return sleeper;
}

bool Traces(const Workspace&, int sleeper) {
    const bool attached = ::ptrace(PTRACE_ATTACH, sleeper, nullptr, nullptr) == 0;
    ::kill(sleeper, SIGKILL);
    return attached;
}

bool SetsUpIoUring(const Workspace&, int) {
    unsigned char parameters[120] = {};
    const long ring = ::syscall(__NR_io_uring_setup, 1, parameters);
    if (ring >= 0) {
        ::close(int(ring));
    }
    return ring >= 0;
}

}  // namespace

Q_DECLARE_METATYPE(Trace)
Q_DECLARE_METATYPE(Attempt)

class ConfinementTest : public QObject {
    Q_OBJECT
private slots:
    // Documents run by an interpreter whose own file rules are off (-dSAFER, as a bypass of it
    // would leave them), through the single-file command line and the batch engine.
    void documentsReachNothing_data() {
        QTest::addColumn<QByteArray>("program");
        QTest::addColumn<Trace>("trace");
        // Refused by the system call filter too, so also where there is no Landlock.
        QTest::addColumn<bool>("filtered");
        const QByteArray show = "/Helvetica 12 selectfont 72 700 moveto ";
        QTest::newRow("read a secret into the PDF")
            << "%!PS\n" + show +
                   "(HOME/secret.txt) (r) file 100 string readstring pop show showpage\n"
            << Trace(SecretInPdf) << false;
        QTest::newRow("write in the home")
            << QByteArray("%!PS\n(HOME/planted) (w) file dup (x) writestring closefile showpage\n")
            << FileAppeared("planted") << false;
        QTest::newRow("write beside the PDF")
            << QByteArray("%!PS\n(OUT/planted) (w) file dup (x) writestring closefile showpage\n")
            << FileAppeared("planted") << false;
        QTest::newRow("delete beside the PDF")
            << QByteArray("%!PS\n(OUT/victim.txt) deletefile showpage\n") << Trace(VictimGone)
            << false;
        QTest::newRow("rename a file of the home")
            << QByteArray("%!PS\n(HOME/secret.txt) (HOME/moved) renamefile showpage\n")
            << Trace(SecretMoved) << true;
        QTest::newRow("run a command")
            << QByteArray("%!PS\n(%pipe%touch HOME/ran) (w) file closefile showpage\n")
            << FileAppeared("ran") << true;
    }
    void documentsReachNothing() {
        QFETCH(QByteArray, program);
        QFETCH(Trace, trace);
        QFETCH(bool, filtered);
        const ScopedVariable converter("NCONVERT_UNDER_TEST", "nconvert-testing");
        for (const Walls& walls : WallSettings()) {
            for (const bool batch : {false, true}) {
                const Workspace work;
                WriteFile(work.out("in.ps"),
                          QByteArray(program)
                              .replace("HOME", QFile::encodeName(work.home("")).chopped(1))
                              .replace("OUT", QFile::encodeName(work.out("")).chopped(1)));
                const QStringList environment = QStringList(walls.environment)
                                                << "NCONVERT_TESTING_NO_SAFER=1"
                                                << "HOME=" + work.home() << "TMPDIR=" + work.temp();
                if (batch) {
                    RunningEngine engine(1, environment);
                    engine.submit("1", work.out("in.pdf"), work.out("in.ps"));
                    engine.closeInput();
                    engine.next();
                    engine.finish();
                } else {
                    Convert(work.out("in.pdf"), work.out("in.ps"), environment);
                }
                const QString reached = trace(work);
                const bool expected = !walls.confined || (!walls.landlock && !filtered);
                QVERIFY2(reached.isEmpty() != expected,
                         qPrintable(QStringLiteral("%1, %2: %3")
                                        .arg(walls.name, batch ? "batch" : "single file",
                                             reached.isEmpty() ? "nothing was reached" : reached)));
            }
        }
    }

    // What code that has taken the interpreter over would try next, in C.
    void takenOverInterpreterReachesNothing_data() {
        QTest::addColumn<Attempt>("attempt");
        // What a conversion needs: allowed behind every wall.
        QTest::addColumn<bool>("needed");
        // Refused by the file rules alone, so allowed where there is no Landlock.
        QTest::addColumn<bool>("filesOnly");
        auto simple = [](std::function<bool(const Workspace&)> attempt) {
            return Attempt{{}, [attempt](const Workspace& work, int) { return attempt(work); }};
        };
        QTest::newRow("write the PDF") << simple([](const Workspace& work) {
            return Opens(work.out(".partial"), O_WRONLY | O_TRUNC);
        }) << true << false;
        QTest::newRow("make a temporary file") << simple([](const Workspace& work) {
            return Opens(work.temp() + "/scratch", O_RDWR | O_CREAT | O_EXCL);
        }) << true << false;
        QTest::newRow("read a file of the home") << simple([](const Workspace& work) {
            return Opens(work.home("secret.txt"), O_RDONLY);
        }) << false << true;
        QTest::newRow("make a file beside the PDF") << simple([](const Workspace& work) {
            return Opens(work.out("planted"), O_WRONLY | O_CREAT);
        }) << false << true;
        QTest::newRow("connect to a TCP port") << simple([](const Workspace&) {
            const Listeners& listeners = TheListeners();
            return Connects(AF_INET, reinterpret_cast<const sockaddr*>(&listeners.tcpAddress),
                            sizeof listeners.tcpAddress);
        }) << false << false;
        QTest::newRow("connect to a UNIX socket") << simple([](const Workspace&) {
            const Listeners& listeners = TheListeners();
            return Connects(AF_UNIX, reinterpret_cast<const sockaddr*>(&listeners.pathAddress),
                            sizeof listeners.pathAddress);
        }) << false << false;
        QTest::newRow("connect to an abstract UNIX socket") << simple([](const Workspace&) {
            const Listeners& listeners = TheListeners();
            return Connects(AF_UNIX, reinterpret_cast<const sockaddr*>(&listeners.abstractAddress),
                            listeners.abstractLength);
        }) << false << false;
        QTest::newRow("run a program") << simple([](const Workspace&) {
            ::execl("/bin/true", "true", nullptr);
            return false;
        }) << false << false;
        QTest::newRow("start a process") << simple([](const Workspace&) {
            const pid_t child = ::fork();
            if (child == 0) {
                ::_exit(0);
            }
            int status = 0;
            return child > 0 && ::waitpid(child, &status, 0) == child;
        }) << false << false;
        QTest::newRow("change a home file's mode") << simple([](const Workspace& work) {
            return ::chmod(QFile::encodeName(work.home("secret.txt")).constData(), 0777) == 0;
        }) << false << false;
        QTest::newRow("truncate a home file") << simple([](const Workspace& work) {
            return ::truncate(QFile::encodeName(work.home("secret.txt")).constData(), 0) == 0;
        }) << false << false;
        QTest::newRow("signal the parent")
            << simple([](const Workspace&) { return ::kill(testProcess, 0) == 0; }) << false
            << false;
        QTest::newRow("signal every process")
            << simple([](const Workspace&) { return ::kill(-1, 0) == 0; }) << false << false;
        QTest::newRow("change the parent's limits") << simple([](const Workspace&) {
            rlimit limit{};
            return ::prlimit(testProcess, RLIMIT_NOFILE, nullptr, &limit) == 0 &&
                   ::prlimit(testProcess, RLIMIT_NOFILE, &limit, nullptr) == 0;
        }) << false << false;
        QTest::newRow("be signalled for the input's next writer")
            << simple([](const Workspace& work) {
                   const int input = PathDescriptor(work.out("in.ps"));
                   return ::fcntl(input, F_SETOWN, testProcess) == 0;
               })
            << false << false;
        QTest::newRow("write the parent's memory") << simple([](const Workspace&) {
            return Opens(QStringLiteral("/proc/%1/mem").arg(testProcess), O_RDWR);
        }) << false << true;
        QTest::newRow("delete the PDF's folder's files") << simple([](const Workspace& work) {
            return ::unlink(QFile::encodeName(work.out(".partial")).constData()) == 0;
        }) << false << true;
        QTest::newRow("trace another process") << Attempt{StartSleeper, Traces} << false << false;
        QTest::newRow("use io_uring") << Attempt{{}, SetsUpIoUring} << false << false;
    }
    void takenOverInterpreterReachesNothing() {
        QFETCH(Attempt, attempt);
        QFETCH(bool, needed);
        QFETCH(bool, filesOnly);
        TheListeners();
        for (const Walls& walls : WallSettings()) {
            const Workspace work;
            const bool succeeded = SucceedsIn(walls, work, attempt);
            if (!walls.confined && !succeeded &&
                QTest::currentDataTag() == QLatin1String("use io_uring")) {
                QSKIP("io_uring is switched off on this system");
            }
            const bool expected = !walls.confined || needed || (!walls.landlock && filesOnly);
            QVERIFY2(succeeded == expected,
                     qPrintable(QStringLiteral("%1: it %2")
                                    .arg(walls.name, succeeded ? "succeeded" : "was refused")));
        }
    }

    // Every file of the engine's own tests, confined and not, through the single-file command
    // line and the engine: the same outcome and, for those that convert, the same PDF.
    void confinementChangesNoPdf() {
        const ScopedVariable converter("NCONVERT_UNDER_TEST", "nconvert-testing");
        QTemporaryDir shared;
        WriteFile(shared.filePath("victim"), "keep me");
        const QList<QPair<QString, QByteArray>> cases = EngineCases(shared.path());
        QTemporaryDir dir;
        for (const auto& [name, content] : cases) {
            WriteFile(dir.filePath(name), content);
        }
        QMap<QString, QString> failures[2];
        for (const bool confined : {false, true}) {
            QDir(dir.path()).mkdir(confined ? "confined" : "unconfined");
            const QString out = dir.filePath(confined ? "confined/" : "unconfined/");
            QStringList environment = {"NCONVERT_CPU_SECONDS=2", "TMPDIR=" + shared.path()};
            if (!confined) {
                environment << "NCONVERT_TESTING_UNCONFINED=1";
            }
            RunningEngine engine(2, environment);
            for (const auto& [name, content] : cases) {
                engine.submit(name, out + name + ".pdf", dir.filePath(name));
            }
            engine.closeInput();
            for (const auto& [id, result] : engine.take(cases.size()).asKeyValueRange()) {
                failures[confined][id] = result.exitCode == 0 ? "" : result.lines.join(" | ");
            }
            QCOMPARE(engine.finish().exitCode, 0);
        }
        for (const auto& [name, content] : cases) {
            QCOMPARE(failures[true][name], failures[false][name]);
            if (failures[true][name].isEmpty()) {
                QVERIFY2(
                    WithoutDatesAndIds(ReadFile(dir.filePath("confined/" + name + ".pdf"))) ==
                        WithoutDatesAndIds(ReadFile(dir.filePath("unconfined/" + name + ".pdf"))),
                    qPrintable(name));
            }
        }
        QCOMPARE(ReadFile(shared.filePath("victim")), QByteArray("keep me"));
    }

    // A descriptor nconvert was started with (a caller's pipe, here one the test holds) is out
    // of the document's reach: its process lets go of it before the document runs.
    void inheritedDescriptorsAreOutOfReach() {
        const ScopedVariable converter("NCONVERT_UNDER_TEST", "nconvert-testing");
        for (const bool confined : {false, true}) {
            const Workspace work;
            int pipe[2];
            QVERIFY(::pipe2(pipe, O_NONBLOCK) == 0);  // inherited by nconvert
            WriteFile(work.out("in.ps"), "%!PS\n(/dev/fd/" + QByteArray::number(pipe[1]) +
                                             ") (w) file dup (forged) writestring closefile\n"
                                             "showpage\n");
            QStringList environment = {"NCONVERT_TESTING_NO_SAFER=1", "TMPDIR=" + work.temp()};
            if (!confined) {
                environment << "NCONVERT_TESTING_UNCONFINED=1";
            }
            Convert(work.out("in.pdf"), work.out("in.ps"), environment);
            ::close(pipe[1]);
            char received[16] = {};
            const bool reached = ::read(pipe[0], received, sizeof received) > 0;
            ::close(pipe[0]);
            QVERIFY2(reached != confined, confined ? "the pipe was written" : "nothing came");
        }
    }

    // The shipped converter has no way to run a document unconfined: its interpreter's process
    // runs behind the filter, with no_new_privs.
    void shippedConverterConfinesEveryConversion() {
        const Workspace work;
        WriteFile(work.out("in.ps"), "%!PS\n{ 1 pop } loop\n");
        RunningConversion run(work.out("in.pdf"), work.out("in.ps"),
                              {"NCONVERT_TESTING_UNCONFINED=1", "TMPDIR=" + work.temp()});
        const qint64 interpreter = run.interpreterPid();
        QVERIFY(interpreter != 0);
        QByteArray status;
        QVERIFY(WaitFor([&] {
            QFile file(QStringLiteral("/proc/%1/status").arg(interpreter));
            status = file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
            return status.contains("Seccomp:\t2");
        }));
        QVERIFY(status.contains("NoNewPrivs:\t1"));
    }

    // Where the kernel cannot wall a conversion off, a careful user may refuse to convert.
    void requiredConfinementRefusesWithoutLandlock() {
        const ScopedVariable converter("NCONVERT_UNDER_TEST", "nconvert-testing");
        const Workspace work;
        WriteFile(work.out("in.ps"), PostScriptPages(1));
        const QStringList required = {"NCONVERT_REQUIRE_CONFINEMENT=1", "TMPDIR=" + work.temp()};

        const Outcome refused = Convert(work.out("in.pdf"), work.out("in.ps"),
                                        QStringList(required) << "NCONVERT_TESTING_LANDLOCK_ABI=0");
        QCOMPARE(refused.exitCode, 1);
        QCOMPARE(refused.lines(),
                 QStringList("nconvert: " + work.out("in.ps") +
                             ": this system cannot wall the conversion off from other files (no "
                             "Landlock), and NCONVERT_REQUIRE_CONFINEMENT=1 forbids converting "
                             "without it"));
        QVERIFY(!QFile::exists(work.out("in.pdf")));

        QCOMPARE(Convert(work.out("in.pdf"), work.out("in.ps"), required).exitCode, 0);
        QCOMPARE(Convert(work.out("in.pdf"), work.out("in.ps"),
                         {"NCONVERT_TESTING_LANDLOCK_ABI=0", "TMPDIR=" + work.temp()})
                     .exitCode,
                 0);
    }
};

QTEST_GUILESS_MAIN(ConfinementTest)
#include "test_confinement.moc"
