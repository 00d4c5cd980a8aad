/*
 * Reads and writes text settings in one INI section through QSettings, opening a fresh store for
 * each call. Before reading or writing, the path is checked with stat so that anything other than
 * a regular file is refused rather than opened. Refusals and QSettings status errors become
 * Failure exceptions whose text names the store file. StoreProblem answers the same questions from
 * the file system without writing anything.
 */
#include "ground/settings.h"

#include <sys/stat.h>
#include <unistd.h>
#include <QFile>
#include <QFileInfo>
#include <QSettings>
#include <QStandardPaths>

#include "ground/failure.h"

namespace settings {

namespace {

enum class StoreFile { Missing, Regular, Other };

// stat follows links, so a link to a regular file counts as Regular; any failure of stat is
// treated as Missing.
StoreFile KindOfStoreFile() {
    struct stat info {};
    if (::stat(QFile::encodeName(StoreFilePath()).constData(), &info) != 0) {
        return StoreFile::Missing;
    }
    return S_ISREG(info.st_mode) ? StoreFile::Regular : StoreFile::Other;
}

QString CannotBe(const char* action) {
    return QStringLiteral("The settings file %1 cannot be %2.")
        .arg(StoreFilePath(), QLatin1String(action));
}

// The nearest folder above path that exists.
QString ExistingFolderAbove(const QString& path) {
    // Starts from the parent and climbs: for /a/b/c.ini with only /a existing, it returns /a; the
    // root stops the climb.
    QFileInfo folder(QFileInfo(path).absolutePath());
    while (!folder.exists() && !folder.isRoot()) {
        folder.setFile(folder.absolutePath());
    }
    return folder.absoluteFilePath();
}

bool Writable(const QString& path) {
    // access checks the real user's write permission on the path.
    return ::access(QFile::encodeName(path).constData(), W_OK) == 0;
}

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
                throw Failure(Failure::PermissionDenied, CannotBe(action));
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
    if (!StoreCanBeRead()) {
        throw Failure(Failure::PermissionDenied, CannotBe("read"));
    }
    Store store;
    store.throwIfBroken("read");
    // contains, not an empty value, decides the default, so a stored empty text is returned as it
    // is.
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
    // A missing file is allowed here, because QSettings creates it when it syncs.
    if (KindOfStoreFile() == StoreFile::Other) {
        throw Failure(Failure::PermissionDenied, CannotBe("written"));
    }
    Store store;
    store->setValue(key, value);
    // sync writes to disk before the status is checked, so a write error surfaces as a Failure.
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
    // Only the number is trimmed: " True " is not taken as a boolean word and throws, while " 1 "
    // gives true.
    const double number = text.trimmed().toDouble(&isNumber);
    if (!isNumber) {
        throw Failure(Failure::TypeMismatch, QStringLiteral("Type mismatch"));
    }
    return number != 0.0;
}

QString StoreFilePath() {
    // Where QSettings keeps a user's INI file, worked out without a QSettings, which would read
    // the file as it is made.
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) + u'/' +
           QLatin1String(kOrganisation) + u'/' + QLatin1String(kApplication) +
           QStringLiteral(".ini");
}

bool StoreCanBeRead() {
    return KindOfStoreFile() != StoreFile::Other;
}

QString StoreProblem() {
    switch (KindOfStoreFile()) {
        case StoreFile::Other:
            return CannotBe("read or written, because it is not a file");
        case StoreFile::Regular:
            // An existing file must itself be writable; a missing one needs its nearest existing
            // parent folder to be writable.
            return Writable(StoreFilePath()) ? QString() : CannotBe("written");
        case StoreFile::Missing:
            return Writable(ExistingFolderAbove(StoreFilePath())) ? QString() : CannotBe("written");
    }
    return {};
}

}  // namespace settings
