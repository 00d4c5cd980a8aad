/*
 * Supplies the default desktop-folder lookup, converts message line breaks for Qt labels, and
 * opens a folder through the Desktop interface. When no program can open the folder, it falls back
 * to a warning that names the folder.
 */
#include "ground/desktop.h"

#include <QFileInfo>
#include <QStandardPaths>

#include "ground/apptitle.h"

QString TextForDisplay(const QString& text) {
    QString display = text;
    // Pairs are replaced before lone returns, so "\r\n" becomes one line feed rather than two.
    display.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    display.replace(u'\r', u'\n');
    return display;
}

QString Desktop::desktopFolder() {
    // Tries the desktop folder first and the home folder second; a path that is empty or not an
    // existing folder is passed over.
    for (QStandardPaths::StandardLocation location :
         {QStandardPaths::DesktopLocation, QStandardPaths::HomeLocation}) {
        const QString folder = QStandardPaths::writableLocation(location);
        if (!folder.isEmpty() && QFileInfo(folder).isDir()) {
            return folder;
        }
    }
    return {};
}

void OpenFolderOrExplain(Desktop& desktop, const QString& folder,
                         const QString& folderDescription) {
    // The trailing "/" makes the address name the folder itself, not a file in its parent.
    const QString address = folder.endsWith(u'/') ? folder : folder + u'/';
    if (desktop.openUrl(QUrl::fromLocalFile(address))) {
        return;
    }
    // Without a program that shows folders nothing would happen at all.
    desktop.showMessage(ApplicationTitle(),
                        QStringLiteral("%1 could not be opened:\r\r%2\r\rNo program to show "
                                       "folders was found. Open the folder in your file manager "
                                       "instead.")
                            .arg(folderDescription, folder),
                        Desktop::Icon::Warning);
}
