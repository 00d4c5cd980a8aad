/*
 * Gives each test window its own settings, program folder and temporary folder; the static helpers
 * point the settings store elsewhere through XDG_CONFIG_HOME, then read, write and empty that INI
 * file directly.
 */
#include "tests/windowfixture.h"

#include <QFile>

#include "ground/settings.h"

void WindowFixture::isolateSettings(const QString& configFolder) {
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(configFolder));
}

QString WindowFixture::settingsFile() {
    return settings::StoreFilePath();
}

QString WindowFixture::storedValue(const QString& key) {
    QSettings file(settingsFile(), QSettings::IniFormat);
    // Keys sit inside the Brindlewick group of the INI file, so the bare key is prefixed before
    // lookup.
    return file.value(QStringLiteral("Brindlewick/") + key).toString();
}

bool WindowFixture::isStored(const QString& key) {
    QSettings file(settingsFile(), QSettings::IniFormat);
    return file.contains(QStringLiteral("Brindlewick/") + key);
}

void WindowFixture::store(const QString& key, const QString& value) {
    settings::WriteSetting(key, value);
}

void WindowFixture::forgetAllSettings() {
    QSettings file(settingsFile(), QSettings::IniFormat);
    file.clear();
    // Writes the emptied file at once, so the next read finds no keys.
    file.sync();
}

WindowFixture::WindowFixture() {
    // Set before the window is built, so the window sees the private folder from the start.
    qputenv("TEMP", QFile::encodeName(tempFolder.path()));
    window = std::make_unique<Form1>(&desktop);
    window->setProgramFolder(programFolder.path());
}

Form1& WindowFixture::start() {
    window->Form_Load();
    window->show();
    return *window;
}
