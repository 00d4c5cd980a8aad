#pragma once

#include <QCursor>
#include <QFont>
#include <QObject>
#include <QString>
#include <optional>

class BusyState;
class Form1;

// The window's typeface at a size; the window takes it at 9 points, its buttons at 11.25.
QFont ArialBold(double pointSize);

// Fonts and colours the window is designed with.
void ApplyDesignAppearance(Form1& window);

// The optional skin: when the style sheet "x/o.cjs" lies beside the program, the window and its
// frames and option buttons take the button-face colour and the sheet is applied. Throws
// Failure when the sheet exists but cannot be read.
void ApplySkin(Form1& window, const QString& programFolder);

// Which pointer the window shows: the default, the hand over buttons, and the hourglass while
// the window is busy, which no mouse move replaces.
class PointerRules : public QObject {
    Q_OBJECT
public:
    enum Code { Default = 0, Arrow = 1, Hourglass = 11, Custom = 99 };

    PointerRules(Form1& window, BusyState& busy);

    // The hand cursor loaded from the program folder at start-up.
    void setCustomPicture(const QCursor& cursor) { m_customPicture = cursor; }
    void showBusyPointer();
    Code pointerCode() const { return m_code; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void setPointer(Code code);

    Form1& m_window;
    BusyState& m_busy;
    std::optional<QCursor> m_customPicture;
    Code m_code = Default;
};
