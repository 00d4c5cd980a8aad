#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

class Desktop;
class Form1;

// The id of the desktop entry that starts the program, and the window class it names.
inline constexpr char kDesktopEntryId[] = "com.quorvane.Brindlewick";
inline constexpr char kWindowClass[] = "Brindlewick";

// What the application is given before its window is made: its style and the names that pair
// its windows with the desktop entry.
void PrepareApplication();

// Start-up of the window, step by step under the error report: skin, hand cursor, the
// occasional web page, the sample list, caption and icon, the list's column and the restored
// output location. A failing step is reported and the next one runs, so the window always opens.
void RunStartup(Form1& window);

// Files and folders named on the command line (as "Open With" in a file manager passes them)
// join the list the way dropped ones do. The arguments are the system's bytes, Qt's own
// options already taken out.
void AddCommandLineItems(Form1& window, const QList<QByteArray>& arguments);

// The desktop folder (or the home folder when there is no desktop folder) followed by "/";
// throws Failure when there is neither.
QString DesktopDefault(Desktop& desktop);

// Where the hand cursor points within its picture.
inline constexpr int kHandHotSpotX = 9;
inline constexpr int kHandHotSpotY = 2;
