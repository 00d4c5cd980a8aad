#pragma once

#include <QObject>
#include <QSettings>
#include <QTemporaryDir>
#include <memory>

#include "app/form1.h"
#include "tests/scripteddesktop.h"

// A real window on a private settings file, program folder and temporary folder, with its
// dialogs answered by a script.
class WindowFixture {
public:
    // Points the settings store at a folder of this test process; call before any setting is read.
    static void isolateSettings(const QString& configFolder);
    static QString settingsFile();
    // Reads the file itself, to see what a write left on disk.
    static QString storedValue(const QString& key);
    static bool isStored(const QString& key);
    static void store(const QString& key, const QString& value);
    static void forgetAllSettings();

    WindowFixture();
    Form1& start();  // runs start-up and shows the window

    ScriptedDesktop desktop;
    QTemporaryDir programFolder;
    QTemporaryDir tempFolder;
    std::unique_ptr<Form1> window;
};

// A test class whose cases share one private settings file, emptied before each case.
class SettingsIsolatedTest : public QObject {
    Q_OBJECT
protected:
    QTemporaryDir m_config;

private slots:
    void initTestCase() { WindowFixture::isolateSettings(m_config.path()); }
    void init() { WindowFixture::forgetAllSettings(); }
};
