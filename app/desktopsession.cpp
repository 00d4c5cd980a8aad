#include "app/desktopsession.h"

#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QStringList>
#include <QVariantMap>

#include "app/startup.h"
#include "ground/apptitle.h"

namespace {

const QString kLauncherPath = QStringLiteral("/com/quorvane/Brindlewick/LauncherEntry");
const QString kPortalService = QStringLiteral("org.freedesktop.portal.Desktop");
// The portal's Inhibit flag for suspending.
constexpr uint kInhibitSuspend = 4;

QString DesktopEntryId() {
    return QString::fromLatin1(kDesktopEntryId);
}

// Each window has connections of its own, so that closing one window's leaves the others'.
QString NewConnectionName(const char* bus) {
    static int count = 0;
    return QStringLiteral("brindlewick-%1-%2").arg(QLatin1String(bus)).arg(++count);
}

// The bus that the variable names when it is set, read now: libdbus reads it only once in a
// process. Without it, the bus that libdbus finds on its own.
QDBusConnection ConnectTo(QDBusConnection::BusType type, const char* variable,
                          const QString& name) {
    const QString address = qEnvironmentVariable(variable);
    QDBusConnection bus = address.isEmpty() ? QDBusConnection::connectToBus(type, name)
                                            : QDBusConnection::connectToBus(address, name);
    if (!bus.isConnected()) {
        // A failed connection stays registered under its name; drop it so a later try is new.
        QDBusConnection::disconnectFromBus(name);
    }
    return bus;
}

// A call to the desktop's notification service.
QDBusMessage NotificationsCall(const QString& method) {
    const QString service = QStringLiteral("org.freedesktop.Notifications");
    return QDBusMessage::createMethodCall(service, QStringLiteral("/org/freedesktop/Notifications"),
                                          service, method);
}

}  // namespace

DesktopSession::DesktopSession(QObject* parent)
    : QObject(parent),
      m_sessionName(NewConnectionName("session")),
      m_systemName(NewConnectionName("system")) {}

DesktopSession::~DesktopSession() {
    allowSuspend();
    QDBusConnection::disconnectFromBus(m_sessionName);
    QDBusConnection::disconnectFromBus(m_systemName);
}

bool DesktopSession::reachSessionBus() {
    // Tried again until it works: a session bus may come up after the program started.
    if (!m_sessionReached) {
        m_sessionReached =
            ConnectTo(QDBusConnection::SessionBus, "DBUS_SESSION_BUS_ADDRESS", m_sessionName)
                .isConnected();
    }
    return m_sessionReached;
}

void DesktopSession::whenAnswered(const QDBusPendingCall& call,
                                  std::function<void(const QDBusPendingCall&)> onReply) {
    auto* watcher = new QDBusPendingCallWatcher(call, this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this,
            [onReply = std::move(onReply)](QDBusPendingCallWatcher* answered) {
                onReply(*answered);
                answered->deleteLater();
            });
}

void DesktopSession::showProgress(double share) {
    sendLauncherUpdate(share, true);
}

void DesktopSession::hideProgress() {
    sendLauncherUpdate(0.0, false);
}

void DesktopSession::sendLauncherUpdate(double share, bool visible) {
    if (!reachSessionBus()) {
        return;
    }
    QDBusMessage update = QDBusMessage::createSignal(
        kLauncherPath, QStringLiteral("com.canonical.Unity.LauncherEntry"),
        QStringLiteral("Update"));
    update << QStringLiteral("application://%1.desktop").arg(DesktopEntryId())
           << QVariantMap{{QStringLiteral("progress"), share},
                          {QStringLiteral("progress-visible"), visible}};
    QDBusConnection(m_sessionName).send(update);
}

void DesktopSession::preventSuspend(const QString& reason) {
    if (!reachSessionBus()) {
        return;
    }
    const int request = ++m_holdRequest;
    QDBusMessage inhibit = QDBusMessage::createMethodCall(
        kPortalService, QStringLiteral("/org/freedesktop/portal/desktop"),
        QStringLiteral("org.freedesktop.portal.Inhibit"), QStringLiteral("Inhibit"));
    inhibit << QString() << kInhibitSuspend << QVariantMap{{QStringLiteral("reason"), reason}};
    whenAnswered(QDBusConnection(m_sessionName).asyncCall(inhibit),
                 [this, request, reason](const QDBusPendingCall& call) {
                     const QDBusPendingReply<QDBusObjectPath> reply = call;
                     if (request != m_holdRequest) {
                         // Released before the portal answered.
                         if (!reply.isError()) {
                             closePortalHold(reply.value());
                         }
                     } else if (reply.isError()) {
                         // No portal, or one without Inhibit.
                         holdThroughLogind(reason, request);
                     } else {
                         m_portalHold = reply.value();
                     }
                 });
}

void DesktopSession::holdThroughLogind(const QString& reason, int request) {
    QDBusConnection systemBus =
        ConnectTo(QDBusConnection::SystemBus, "DBUS_SYSTEM_BUS_ADDRESS", m_systemName);
    if (!systemBus.isConnected()) {
        return;
    }
    QDBusMessage inhibit = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.login1"), QStringLiteral("/org/freedesktop/login1"),
        QStringLiteral("org.freedesktop.login1.Manager"), QStringLiteral("Inhibit"));
    inhibit << QStringLiteral("sleep") << ApplicationTitle() << reason << QStringLiteral("block");
    // The hold lasts while the descriptor logind answers with stays open. One that comes after
    // the release is dropped at once, which closes it.
    whenAnswered(systemBus.asyncCall(inhibit), [this, request](const QDBusPendingCall& call) {
        const QDBusPendingReply<QDBusUnixFileDescriptor> reply = call;
        if (request == m_holdRequest && !reply.isError()) {
            m_logindHold = reply.value();
        }
    });
}

void DesktopSession::allowSuspend() {
    ++m_holdRequest;
    if (!m_portalHold.path().isEmpty()) {
        closePortalHold(m_portalHold);
        m_portalHold = QDBusObjectPath();
    }
    m_logindHold = QDBusUnixFileDescriptor();
}

void DesktopSession::closePortalHold(const QDBusObjectPath& hold) {
    QDBusConnection(m_sessionName)
        .send(QDBusMessage::createMethodCall(kPortalService, hold.path(),
                                             QStringLiteral("org.freedesktop.portal.Request"),
                                             QStringLiteral("Close")));
}

void DesktopSession::notify(const QString& summary, const QString& body) {
    if (!reachSessionBus()) {
        return;
    }
    // The body is read as markup only by servers that say so; paths may hold "&" and "<".
    const QDBusMessage capabilities = NotificationsCall(QStringLiteral("GetCapabilities"));
    whenAnswered(QDBusConnection(m_sessionName).asyncCall(capabilities),
                 [this, summary, body](const QDBusPendingCall& call) {
                     const QDBusPendingReply<QStringList> reply = call;
                     if (!reply.isError()) {
                         sendNotification(summary, body,
                                          reply.value().contains(QStringLiteral("body-markup")));
                     }
                 });
}

void DesktopSession::sendNotification(const QString& summary, const QString& body,
                                      bool bodyTakesMarkup) {
    QDBusMessage notify = NotificationsCall(QStringLiteral("Notify"));
    const uint replacesNothing = 0;
    const int serverDecidesTimeout = -1;
    notify << ApplicationTitle() << replacesNothing << DesktopEntryId() << summary
           << (bodyTakesMarkup ? body.toHtmlEscaped() : body) << QStringList()
           << QVariantMap{{QStringLiteral("desktop-entry"), DesktopEntryId()}}
           << serverDecidesTimeout;
    QDBusConnection(m_sessionName).send(notify);
}
