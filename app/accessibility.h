#pragma once

class Form1;

// What the window offers a user who relies on the keyboard or a screen reader: a name for every
// control that has no caption of its own, Return pressing the focused button (as on Linux
// desktops), and the program's message boxes read out as alerts, as Qt's own are.
void MakeAccessible(Form1& window);
