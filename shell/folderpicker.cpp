/*
 * Strips every trailing slash from the desktop's choice, but a lone "/" stays and empty text stays
 * empty.
 */
#include "shell/folderpicker.h"

#include "ground/desktop.h"

QString PickFolder(Desktop& desktop, const QString& title, const QString& initialFolder) {
    QString chosen = desktop.pickFolder(title, initialFolder);
    while (chosen.size() > 1 && chosen.endsWith(u'/')) {
        chosen.chop(1);
    }
    return chosen;
}
