// What the desktop shows of a run outside the window, on a private session bus of this test:
// a recording notification server, desktop portal and logind answer the real window's calls,
// and the launcher's progress is read off the bus.
#include <fcntl.h>
#include <poll.h>
#include <unistd.h>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusUnixFileDescriptor>
#include <QProcess>
#include <QtTest>

#include "convert/conversionrun.h"
#include "convert/progressbar.h"
#include "tests/runfixture.h"

using namespace testsupport;

namespace {

const QString kEntry = QStringLiteral("com.quorvane.Brindlewick");

class NotificationServer : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.Notifications")
public:
    struct Notification {
        QString app, icon, summary, body;
        QVariantMap hints;
        int timeout;
    };
    QList<Notification> received;
    QStringList capabilities;
    int capabilityQueries = 0;

public slots:
    QStringList GetCapabilities() {
        ++capabilityQueries;
        return capabilities;
    }
    uint Notify(const QString& app, uint, const QString& icon, const QString& summary,
                const QString& body, const QStringList&, const QVariantMap& hints, int timeout) {
        received.append({app, icon, summary, body, hints, timeout});
        return uint(received.size());
    }
};

class PortalRequest : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.portal.Request")
public:
    int closes = 0;
public slots:
    void Close() { ++closes; }
};

class Portal : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.portal.Inhibit")
public:
    explicit Portal(QDBusConnection bus) : m_bus(bus) {}
    QList<uint> flags;
    QStringList reasons;
    PortalRequest request;
    const QString requestPath = QStringLiteral("/org/freedesktop/portal/desktop/request/1/hold");

public slots:
    QDBusObjectPath Inhibit(const QString&, uint what, const QVariantMap& options) {
        flags << what;
        reasons << options.value("reason").toString();
        m_bus.registerObject(requestPath, &request, QDBusConnection::ExportAllSlots);
        return QDBusObjectPath(requestPath);
    }

private:
    QDBusConnection m_bus;
};

// Hands out one end of a pipe as the hold; the other end tells when every copy is closed.
class Logind : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.login1.Manager")
public:
    ~Logind() override {
        if (readEnd >= 0) {
            ::close(readEnd);
        }
    }
    QStringList calls;
    int readEnd = -1;
    bool released() const {
        pollfd hangUp{readEnd, 0, 0};
        return ::poll(&hangUp, 1, 0) == 1 && (hangUp.revents & POLLHUP);
    }

public slots:
    QDBusUnixFileDescriptor Inhibit(const QString& what, const QString& who, const QString& why,
                                    const QString& mode) {
        calls << QStringList{what, who, why, mode}.join(u'|');
        int ends[2];
        if (::pipe2(ends, O_CLOEXEC) != 0) {
            qFatal("no pipe");
        }
        readEnd = ends[0];
        QDBusUnixFileDescriptor hold(ends[1]);  // a copy of the descriptor
        ::close(ends[1]);
        return hold;
    }
};

class LauncherWatch : public QObject {
    Q_OBJECT
public:
    struct Update {
        QString path, uri;
        double progress;
        bool visible;
    };
    QList<Update> updates;
    bool ended() const { return !updates.isEmpty() && !updates.last().visible; }

public slots:
    void update(const QString& uri, const QVariantMap& properties, const QDBusMessage& message) {
        updates.append({message.path(), uri, properties.value("progress").toDouble(),
                        properties.value("progress-visible").toBool()});
    }
};

// Lets the bus's messages in until done says so. No deadline: CTest's limit ends a test whose
// message never comes.
template <class Condition>
void WaitUntil(Condition done) {
    while (!done()) {
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    }
}

// A window of three files whose run happens while another window has the focus, or while its
// own has.
struct ThreeFiles : RunFixture {
    explicit ThreeFiles(bool windowActive) {
        for (const char* name : {"a.ps", "b.ps", "c.ps"}) {
            addSource(name, PostScriptPages(1));
        }
        saveNextToSources();
        QWidget* focused = windowActive ? static_cast<QWidget*>(window.get()) : &other;
        focused->show();
        focused->activateWindow();
        if (!QTest::qWaitForWindowActive(focused)) {
            qFatal("the window did not become active");
        }
    }
    // action runs once, as the last file starts converting.
    void duringTheLastJob(std::function<void()> action) {
        QObject::connect(window->ProgressBar1, &CaptionProgressBar::textChanged, window.get(),
                         [action](const QString& text) {
                             if (text == "Processing: c.ps") {
                                 action();
                             }
                         });
    }

    QWidget other;
};

}  // namespace

class DesktopSessionTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() {
        WindowFixture::isolateSettings(m_config.path());
        qputenv("XDG_RUNTIME_DIR", QFile::encodeName(m_runtime.path()));
        m_daemon.start("dbus-daemon", {"--session", "--nofork", "--print-address"});
        QVERIFY2(m_daemon.waitForStarted(), "dbus-daemon is not installed");
        while (!m_daemon.canReadLine()) {
            QVERIFY(m_daemon.waitForReadyRead(-1));
        }
        m_address = QString::fromUtf8(m_daemon.readLine()).trimmed();
        // The window reaches the session bus and, for logind, the system bus by these.
        qputenv("DBUS_SESSION_BUS_ADDRESS", m_address.toUtf8());
        qputenv("DBUS_SYSTEM_BUS_ADDRESS", m_address.toUtf8());
        m_bus = std::make_unique<QDBusConnection>(
            QDBusConnection::connectToBus(m_address, QStringLiteral("recorder")));
        QVERIFY(m_bus->isConnected());
    }
    void init() {
        WindowFixture::forgetAllSettings();
        m_notifications = std::make_unique<NotificationServer>();
        m_notifications->capabilities = QStringList{"body", "body-markup"};
        m_portal = std::make_unique<Portal>(*m_bus);
        m_logind = std::make_unique<Logind>();
        m_launcher = std::make_unique<LauncherWatch>();
        QVERIFY(m_bus->registerObject("/org/freedesktop/Notifications", m_notifications.get(),
                                      QDBusConnection::ExportAllSlots));
        QVERIFY(m_bus->registerService("org.freedesktop.Notifications"));
        QVERIFY(m_bus->registerObject("/org/freedesktop/portal/desktop", m_portal.get(),
                                      QDBusConnection::ExportAllSlots));
        QVERIFY(m_bus->registerService("org.freedesktop.portal.Desktop"));
        QVERIFY(m_bus->registerObject("/org/freedesktop/login1", m_logind.get(),
                                      QDBusConnection::ExportAllSlots));
        QVERIFY(m_bus->registerService("org.freedesktop.login1"));
        QVERIFY(m_bus->connect(QString(), QString(), "com.canonical.Unity.LauncherEntry", "Update",
                               m_launcher.get(), SLOT(update(QString, QVariantMap, QDBusMessage))));
    }
    void cleanup() {
        m_bus->disconnect(QString(), QString(), "com.canonical.Unity.LauncherEntry", "Update",
                          m_launcher.get(), SLOT(update(QString, QVariantMap, QDBusMessage)));
        for (const char* service : {"org.freedesktop.Notifications",
                                    "org.freedesktop.portal.Desktop", "org.freedesktop.login1"}) {
            m_bus->unregisterService(service);
        }
        for (const char* path : {"/org/freedesktop/Notifications",
                                 "/org/freedesktop/portal/desktop", "/org/freedesktop/login1"}) {
            m_bus->unregisterObject(path);
        }
        m_bus->unregisterObject(m_portal->requestPath);
        qputenv("DBUS_SESSION_BUS_ADDRESS", m_address.toUtf8());
    }
    void cleanupTestCase() {
        m_bus.reset();
        QDBusConnection::disconnectFromBus(QStringLiteral("recorder"));
        m_daemon.kill();
        m_daemon.waitForFinished(-1);
    }

    // A run that ends while the user works in another window is told by a notification that
    // names the desktop entry, and the window asks for attention. The body is markup only for
    // a server that says it reads markup, so a folder named with "&" reads right on either.
    void runEndingInTheBackgroundIsNotified_data() {
        QTest::addColumn<QStringList>("capabilities");
        QTest::addColumn<QString>("shownFolderName");
        QTest::newRow("markup") << QStringList{"body", "body-markup"}
                                << "Q1 &amp; Q2 &lt;final&gt;";
        QTest::newRow("plain text") << QStringList{"body"} << "Q1 & Q2 <final>";
    }
    void runEndingInTheBackgroundIsNotified() {
        QFETCH(QStringList, capabilities);
        QFETCH(QString, shownFolderName);
        m_notifications->capabilities = capabilities;
        ThreeFiles run(false);
        QTemporaryDir out;
        const QString folder = out.filePath("Q1 & Q2 <final>");
        QVERIFY(QDir().mkpath(folder));
        run.saveInto(folder);
        run.press();
        WaitUntil([&] { return !m_notifications->received.isEmpty(); });
        const NotificationServer::Notification& told = m_notifications->received.constFirst();
        QCOMPARE(told.app, QString("Brindlewick"));
        QCOMPARE(told.icon, kEntry);
        QCOMPARE(told.summary, QString("Converting finished"));
        QCOMPARE(told.body, "3 PDFs were written to " + out.filePath(shownFolderName) + '.');
        QCOMPARE(told.hints.value("desktop-entry").toString(), kEntry);
        QCOMPARE(told.timeout, -1);
        QCOMPARE(run.desktop.urgentMarks, 1);
        QCOMPARE(run.desktop.messages.size(), 1);  // the final message is shown as always
    }

    void runEndingInTheActiveWindowIsNotNotified() {
        ThreeFiles run(true);
        run.press();
        // The launcher's last update is sent after the notification would have been.
        WaitUntil([&] { return m_launcher->ended(); });
        QCOMPARE(m_notifications->capabilityQueries, 0);
        QCOMPARE(m_notifications->received.size(), 0);
        QCOMPARE(run.desktop.urgentMarks, 0);
    }

    // The launcher shows the share of files done while the run goes on, and then no bar.
    void launcherShowsTheProgress() {
        ThreeFiles run(true);
        run.press();
        WaitUntil([&] { return m_launcher->ended(); });
        QList<double> progress;
        QList<bool> visible;
        for (const LauncherWatch::Update& update : m_launcher->updates) {
            QCOMPARE(update.uri, QString("application://com.quorvane.Brindlewick.desktop"));
            QCOMPARE(update.path, QString("/com/quorvane/Brindlewick/LauncherEntry"));
            progress << update.progress;
            visible << update.visible;
        }
        QCOMPARE(progress, QList<double>({0.0, 1.0 / 3, 2.0 / 3, 1.0, 0.0}));
        QCOMPARE(visible, QList<bool>({true, true, true, true, false}));
    }

    // The portal holds off suspending from the start of the run to its end.
    void portalHoldsOffSuspendDuringTheRun() {
        ThreeFiles run(true);
        int closesDuringRun = -1;
        run.duringTheLastJob([&] { closesDuringRun = m_portal->request.closes; });
        run.press();
        WaitUntil([&] { return m_portal->request.closes > 0; });
        QCOMPARE(m_portal->flags, QList<uint>{4});  // suspend
        QCOMPARE(m_portal->reasons, QStringList{"Converting PostScript files to PDF"});
        QCOMPARE(closesDuringRun, 0);
        QCOMPARE(m_portal->request.closes, 1);
        QCOMPARE(m_logind->calls, QStringList());
    }

    // Without a portal, logind's descriptor is held for the run and closed at its end.
    void logindHoldsOffSuspendWithoutAPortal() {
        m_bus->unregisterService("org.freedesktop.portal.Desktop");
        ThreeFiles run(true);
        bool releasedDuringRun = true;
        run.duringTheLastJob([&] { releasedDuringRun = m_logind->released(); });
        run.press();
        QCOMPARE(m_logind->calls,
                 QStringList{"sleep|Brindlewick|Converting PostScript files to PDF|block"});
        QVERIFY(!releasedDuringRun);
        WaitUntil([&] { return m_logind->released(); });
        QVERIFY(m_portal->flags.isEmpty());
    }

    // With no session bus nothing of this is tried (logind neither) and nothing is printed;
    // the window still asks for attention.
    void withoutASessionBusNothingIsTried() {
        QTest::failOnWarning(QRegularExpression(".*"));
        qputenv("DBUS_SESSION_BUS_ADDRESS",
                QFile::encodeName("unix:path=" + m_runtime.filePath("no-bus-here")));
        ThreeFiles run(false);
        run.press();
        QCoreApplication::processEvents();
        QCOMPARE(run.desktop.messages.size(), 1);
        QCOMPARE(run.desktop.urgentMarks, 1);
        QCOMPARE(m_notifications->capabilityQueries + m_notifications->received.size(), 0);
        QCOMPARE(m_launcher->updates.size(), 0);
        QVERIFY(m_portal->flags.isEmpty());
        QCOMPARE(m_logind->calls, QStringList());
    }

private:
    QTemporaryDir m_config;
    QTemporaryDir m_runtime;
    QProcess m_daemon;
    QString m_address;
    std::unique_ptr<QDBusConnection> m_bus;
    std::unique_ptr<NotificationServer> m_notifications;
    std::unique_ptr<Portal> m_portal;
    std::unique_ptr<Logind> m_logind;
    std::unique_ptr<LauncherWatch> m_launcher;
};

QTEST_MAIN(DesktopSessionTest)
#include "test_desktopsession.moc"
