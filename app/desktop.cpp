/*
 * Implements, on Qt widgets owned by m_owner, the dialogs, file and folder pickers, URL opening
 * and process exit that the rest of the program reaches through Desktop. Every message and prompt
 * passes through TextForDisplay first, and message boxes show it as plain text, so "<" and "&"
 * appear as typed.
 */
#include "app/desktop.h"

#include <unistd.h>
#include <QDesktopServices>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QInputDialog>
#include <QMessageBox>
#include <QRandomGenerator>
#include <QStandardPaths>
#include <QTime>

QString TextForDisplay(const QString& text) {
    QString display = text;
    // CRLF is replaced before a lone CR; the other order would turn "a\r\nb" into "a\n\nb". With
    // this order "a\r\nb\rc" becomes "a\nb\nc".
    display.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    display.replace(u'\r', u'\n');
    return display;
}

void QtDesktop::showMessage(const QString& title, const QString& text, Icon icon,
                            const QString& details) {
    QMessageBox box(m_owner);
    box.setWindowTitle(title);
    box.setText(TextForDisplay(text));
    box.setTextFormat(Qt::PlainText);
    box.setIcon(icon == Icon::Warning       ? QMessageBox::Warning
                : icon == Icon::Information ? QMessageBox::Information
                                            : QMessageBox::NoIcon);
    box.setStandardButtons(QMessageBox::Ok);
    // Without details the box offers no details button at all.
    if (!details.isEmpty()) {
        box.setDetailedText(details);
    }
    box.exec();
}

bool QtDesktop::askYesNo(const QString& title, const QString& text) {
    QMessageBox box(QMessageBox::NoIcon, title, TextForDisplay(text),
                    QMessageBox::Yes | QMessageBox::No, m_owner);
    box.setTextFormat(Qt::PlainText);
    return box.exec() == QMessageBox::Yes;
}

QString QtDesktop::askText(const QString& title, const QString& prompt, const QString& preset) {
    bool accepted = false;
    const QString answer = QInputDialog::getText(m_owner, title, TextForDisplay(prompt),
                                                 QLineEdit::Normal, preset, &accepted);
    // Cancelling or closing the dialog gives an empty string, whatever was typed.
    return accepted ? answer : QString();
}

QStringList QtDesktop::pickOpenFiles(const QString& title, const QString& filter) {
    return QFileDialog::getOpenFileNames(m_owner, title, QString(), filter);
}

QString QtDesktop::pickFolder(const QString& title, const QString& initialFolder) {
    QFileDialog dialog(m_owner, title);
    dialog.setFileMode(QFileDialog::Directory);
    dialog.setOption(QFileDialog::ShowDirsOnly);
    dialog.setLabelText(QFileDialog::LookIn, title);
    // A missing or empty start folder leaves the dialog at its own default.
    if (!initialFolder.isEmpty() && QDir(initialFolder).exists()) {
        dialog.setDirectory(initialFolder);
    }
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) {
        return {};
    }
    return dialog.selectedFiles().constFirst();
}

bool QtDesktop::openUrl(const QUrl& url) {
    return QDesktopServices::openUrl(url);
}

QString Desktop::desktopFolder() {
    for (QStandardPaths::StandardLocation location :
         {QStandardPaths::DesktopLocation, QStandardPaths::HomeLocation}) {
        const QString folder = QStandardPaths::writableLocation(location);
        // Falls back from the desktop to the home folder; an empty result means neither is an
        // existing directory.
        if (!folder.isEmpty() && QFileInfo(folder).isDir()) {
            return folder;
        }
    }
    return {};
}

int QtDesktop::drawPercent() {
    // Seeded with the seconds since midnight, so calls within the same second draw the same
    // number; bounded(100) gives 0 to 99, so the result runs from 1 to 100.
    QRandomGenerator generator(QTime::currentTime().msecsSinceStartOfDay() / 1000);
    return int(generator.bounded(100)) + 1;
}

// _exit ends the process at once with status 0; no destructors, atexit handlers or stdio flushing
// run.
void QtDesktop::endProgram() {
    ::_exit(0);
}
