#include "ground/settings.h"

#include <QSettings>

#include "ground/failure.h"

namespace settings {

namespace {

class Store {
public:
    Store() : m_settings(QSettings::IniFormat, QSettings::UserScope, kOrganisation, kApplication) {
        m_settings.beginGroup(kSection);
    }
    QSettings& operator*() { return m_settings; }
    QSettings* operator->() { return &m_settings; }

    void throwIfBroken(const char* action) {
        switch (m_settings.status()) {
            case QSettings::NoError:
                return;
            case QSettings::AccessError:
                throw Failure(Failure::PermissionDenied,
                              QStringLiteral("The settings file %1 cannot be %2.")
                                  .arg(m_settings.fileName(), QLatin1String(action)));
            case QSettings::FormatError:
                throw Failure(
                    Failure::DeviceError,
                    QStringLiteral("The settings file %1 is damaged.").arg(m_settings.fileName()));
        }
    }

private:
    QSettings m_settings;
};

}  // namespace

QString ReadSetting(const QString& key, const QString& defaultValue) {
    Store store;
    store.throwIfBroken("read");
    if (!store->contains(key)) {
        return defaultValue;
    }
    return store->value(key).toString();
}

QString ReadSetting(const QString& key, int defaultValue) {
    return ReadSetting(key, QString::number(defaultValue));
}

QString ReadSetting(const QString& key, bool defaultValue) {
    return ReadSetting(key, defaultValue ? QStringLiteral("True") : QStringLiteral("False"));
}

void WriteSetting(const QString& key, const QString& value) {
    Store store;
    store->setValue(key, value);
    store->sync();
    store.throwIfBroken("written");
}

bool ToBoolean(const QString& text) {
    if (text.compare(QLatin1String("True"), Qt::CaseInsensitive) == 0) {
        return true;
    }
    if (text.compare(QLatin1String("False"), Qt::CaseInsensitive) == 0) {
        return false;
    }
    bool isNumber = false;
    const double number = text.trimmed().toDouble(&isNumber);
    if (!isNumber) {
        throw Failure(Failure::TypeMismatch, QStringLiteral("Type mismatch"));
    }
    return number != 0.0;
}

QString StoreFilePath() {
    Store store;
    return store->fileName();
}

}  // namespace settings
