#pragma once

#include <QDBusConnection>
#include <QDBusObjectPath>
#include <QDBusUnixFileDescriptor>
#include <QObject>
#include <QString>
#include <functional>

class QDBusPendingCall;

// What the desktop shows of a conversion run outside the window, through the session bus: the
// progress on the program's launcher, a hold that keeps the system from suspending while the
// run goes on, and a notification. Without a session bus every call quietly does nothing.
class DesktopSession : public QObject {
    Q_OBJECT
public:
    explicit DesktopSession(QObject* parent = nullptr);
    ~DesktopSession() override;

    // share from 0 to 1; the launcher shows its progress bar until hideProgress.
    void showProgress(double share);
    void hideProgress();
    // Asks the desktop portal to hold off suspending, else logind; held until allowSuspend.
    void preventSuspend(const QString& reason);
    void allowSuspend();
    void notify(const QString& summary, const QString& body);

private:
    bool reachSessionBus();
    void sendLauncherUpdate(double share, bool visible);
    void holdThroughLogind(const QString& reason, int holdRequest);
    void closePortalHold(const QDBusObjectPath& hold);
    void sendNotification(const QString& summary, const QString& body, bool bodyTakesMarkup);
    // Calls onReply with the pending reply once it is there (never after this object is gone).
    void whenAnswered(const QDBusPendingCall& call,
                      std::function<void(const QDBusPendingCall&)> onReply);

    QString m_sessionName;
    QString m_systemName;
    bool m_sessionReached = false;
    // Counts the requests to hold and to release: an answer to an older one comes too late.
    int m_holdRequest = 0;
    QDBusObjectPath m_portalHold;
    QDBusUnixFileDescriptor m_logindHold;
};
