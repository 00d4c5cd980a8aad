/*
 * Implements the desktop's dialogs and system calls with Qt widgets, each dialog modal to the
 * owner window given to the constructor. Plain messages use Qt's message box; messages with
 * details or an action go through MessageDialog. Questions, text entry and file or folder choice
 * return an empty or false answer when the user cancels. The class also draws a percentage from
 * the time of day, opens links, ends the process and flags the window for attention.
 */
#include "app/qtdesktop.h"

#include <unistd.h>
#include <QApplication>
#include <QDesktopServices>
#include <QDir>
#include <QFileDialog>
#include <QInputDialog>
#include <QMessageBox>
#include <QRandomGenerator>
#include <QTime>

#include "app/messagedialog.h"

namespace {

QMessageBox::Icon BoxIcon(Desktop::Icon icon) {
    // Only Warning and Information have a Qt counterpart; any other icon shows no icon.
    return icon == Desktop::Icon::Warning       ? QMessageBox::Warning
           : icon == Desktop::Icon::Information ? QMessageBox::Information
                                                : QMessageBox::NoIcon;
}

}  // namespace

void QtDesktop::showMessage(const QString& title, const QString& text, Icon icon,
                            const QString& details) {
    if (!details.isEmpty()) {
        // Qt's own message box keeps its details in a small box of fixed size.
        showMessageWithAction(title, text, icon, details, QString());
        return;
    }
    QMessageBox box(m_owner);
    box.setWindowTitle(title);
    box.setText(TextForDisplay(text));
    box.setTextFormat(Qt::PlainText);
    box.setIcon(BoxIcon(icon));
    box.setStandardButtons(QMessageBox::Ok);
    box.exec();
}

bool QtDesktop::showMessageWithAction(const QString& title, const QString& text, Icon icon,
                                      const QString& details, const QString& actionText) {
    MessageDialog dialog(m_owner, title, TextForDisplay(text), BoxIcon(icon), details, actionText);
    dialog.exec();
    return dialog.actionChosen();
}

bool QtDesktop::askYesNo(const QString& title, const QString& text) {
    QMessageBox box(QMessageBox::NoIcon, title, TextForDisplay(text),
                    QMessageBox::Yes | QMessageBox::No, m_owner);
    box.setTextFormat(Qt::PlainText);
    // Anything but Yes, closing the box included, counts as No.
    return box.exec() == QMessageBox::Yes;
}

QString QtDesktop::askText(const QString& title, const QString& prompt, const QString& preset) {
    bool accepted = false;
    const QString answer = QInputDialog::getText(m_owner, title, TextForDisplay(prompt),
                                                 QLineEdit::Normal, preset, &accepted);
    // A cancel gives a null string, while an accepted empty entry gives an empty one; both test
    // isEmpty.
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
    // A folder that no longer exists is skipped, leaving the dialog at its own default folder.
    if (!initialFolder.isEmpty() && QDir(initialFolder).exists()) {
        dialog.setDirectory(initialFolder);
    }
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) {
        return {};
    }
    // Only the first chosen folder is returned.
    return dialog.selectedFiles().constFirst();
}

bool QtDesktop::openUrl(const QUrl& url) {
    return QDesktopServices::openUrl(url);
}

int QtDesktop::drawPercent() {
    // The seed is the seconds since midnight, so draws within the same second give the same
    // number; at 12:00:30 the seed is 43230.
    QRandomGenerator generator(QTime::currentTime().msecsSinceStartOfDay() / 1000);
    // bounded(100) gives 0 to 99, so the result runs from 1 to 100.
    return int(generator.bounded(100)) + 1;
}

void QtDesktop::endProgram() {
    ::_exit(0);
}

void QtDesktop::markWindowUrgent() {
    if (m_owner) {
        // Alerts the owner's top-level window; without an owner nothing happens.
        QApplication::alert(m_owner->window());
    }
}
