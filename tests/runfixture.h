/*
 * Gives each test a started window (the constructor calls start()) and a temporary folder of its
 * own for sources. addSource writes a file there and appends it to the window's job list; saveInto
 * and saveNextToSources set the output choice, and press() clicks PushButton2. onlyMessage() then
 * checks that the desktop showed exactly one message.
 */
#pragma once

#include <QDir>
#include <QFileInfo>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QtTest>

#include "joblist/joblistview.h"
#include "tests/testsupport.h"
#include "tests/windowfixture.h"

// Source files in a folder of their own, and a started window whose list holds them.
struct RunFixture : WindowFixture {
    RunFixture() { start(); }

    // Creates any missing parent folders first, so a relative path such as "a/b.ps" works. The
    // default content is two PostScript pages.
    QString addSource(const QString& relativePath,
                      const QByteArray& content = testsupport::PostScriptPages(2)) {
        const QString path = sources.filePath(relativePath);
        QDir().mkpath(QFileInfo(path).path());
        testsupport::WriteFile(path, content);
        window->ListView1->jobs().append(path);
        return path;
    }
    void saveNextToSources() { window->Option2->setChecked(true); }
    void saveInto(const QString& folder) {
        window->Option1->setChecked(true);
        window->Text1->setText(folder);
    }
    void press() { QTest::mouseClick(window->PushButton2, Qt::LeftButton); }
    const ScriptedDesktop::Message& onlyMessage() const {
        // qFatal stops the whole run when the count is not one, so constFirst() never meets an
        // empty list.
        if (desktop.messages.size() != 1) {
            qFatal("expected one message, got %d", int(desktop.messages.size()));
        }
        return desktop.messages.constFirst();
    }

    QTemporaryDir sources;
};
