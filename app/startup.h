#pragma once

#include <QString>

class Form1;

// Start-up of the window, step by step under the error report: skin, hand cursor, the
// occasional web page, the sample list, caption and icon, the list's column and the restored
// output location. A failing step is reported and the next one runs, so the window always opens.
void RunStartup(Form1& window);

// The desktop folder followed by "/"; throws Failure when the system names none.
QString DesktopDefault();

// Where the hand cursor points within its picture.
inline constexpr int kHandHotSpotX = 9;
inline constexpr int kHandHotSpotY = 2;
