#pragma once

#include <QString>

class Desktop;

// Shows the folder dialog with the title, starting at the initial folder when it exists.
// Returns the chosen folder without a trailing "/" (the root stays "/"), or empty text.
QString PickFolder(Desktop& desktop, const QString& title, const QString& initialFolder);
