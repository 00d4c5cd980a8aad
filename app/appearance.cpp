#include "app/appearance.h"

#include <QApplication>
#include <QCheckBox>
#include <QFile>
#include <QFileInfo>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QRadioButton>

#include "app/form1.h"
#include "convert/progressbar.h"
#include "ground/busystate.h"
#include "ground/failure.h"
#include "joblist/joblistview.h"

QFont ArialBold(double pointSize) {
    QFont font(QStringLiteral("Arial"));
    font.setBold(true);
    font.setPointSizeF(pointSize);
    return font;
}

namespace {

// The light scheme the window is drawn in, whatever the desktop's theme: dark text on white,
// and grey text for controls that take no input.
QPalette DesignPalette() {
    QPalette palette;
    const auto set = [&palette](QPalette::ColorRole role, QColor colour) {
        palette.setColor(role, colour);
    };
    set(QPalette::Window, Qt::white);
    set(QPalette::Base, Qt::white);
    set(QPalette::Button, Qt::white);
    set(QPalette::AlternateBase, QColor(0xf5, 0xf5, 0xf5));
    set(QPalette::WindowText, Qt::black);
    set(QPalette::Text, Qt::black);
    set(QPalette::ButtonText, Qt::black);
    set(QPalette::BrightText, Qt::white);
    set(QPalette::PlaceholderText, QColor(0x70, 0x70, 0x70));
    set(QPalette::Light, Qt::white);
    set(QPalette::Midlight, QColor(0xe3, 0xe3, 0xe3));
    set(QPalette::Mid, QColor(0xb8, 0xb8, 0xb8));
    set(QPalette::Dark, QColor(0xa0, 0xa0, 0xa0));
    set(QPalette::Shadow, QColor(0x69, 0x69, 0x69));
    set(QPalette::Highlight, QColor(0x00, 0x63, 0xb1));
    set(QPalette::HighlightedText, Qt::white);
    set(QPalette::Link, QColor(0x00, 0x00, 0xee));
    set(QPalette::LinkVisited, QColor(0x55, 0x1a, 0x8b));
    set(QPalette::ToolTipBase, QColor(0xff, 0xff, 0xdc));
    set(QPalette::ToolTipText, Qt::black);
    const QColor greyText(0x6d, 0x6d, 0x6d);
    for (QPalette::ColorRole role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText}) {
        palette.setColor(QPalette::Disabled, role, greyText);
    }
    palette.setColor(QPalette::Disabled, QPalette::Highlight, QColor(0x91, 0x91, 0x91));
    return palette;
}

// A skinned background takes the desktop's button face, and the desktop's button text for the
// captions drawn on it, so that they read under a dark theme too. Buttons keep their white.
void SetBackground(QWidget* widget, const QPalette& desktop) {
    QPalette palette = widget->palette();
    for (QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
        palette.setColor(group, QPalette::Window, desktop.color(group, QPalette::Button));
        palette.setColor(group, QPalette::WindowText, desktop.color(group, QPalette::ButtonText));
    }
    widget->setPalette(palette);
    widget->setAutoFillBackground(true);
}

}  // namespace

void ApplyDesignAppearance(Form1& window) {
    // The whole palette is set, so every control inherits all of it and a desktop theme,
    // light or dark, changes no colour of the window.
    window.setPalette(DesignPalette());
    window.setAutoFillBackground(true);
    for (QPushButton* button : {window.PushButton1, window.PushButton2, window.PushButton4,
                                window.PushButton7, window.PushButton9, window.PushButton10}) {
        button->setFont(ArialBold(11.25));
    }
}

void ApplySkin(Form1& window, const QString& programFolder) {
    const QString sheetPath = programFolder + QStringLiteral("/x/o.cjs");
    const QFileInfo sheetInfo(sheetPath);
    if (!sheetInfo.isFile() || sheetInfo.isHidden()) {
        return;
    }
    const QPalette desktop = QApplication::palette();
    SetBackground(&window, desktop);
    for (QWidget* child : window.findChildren<QWidget*>()) {
        if (qobject_cast<QRadioButton*>(child) || qobject_cast<QCheckBox*>(child) ||
            qobject_cast<QGroupBox*>(child) || qobject_cast<QLabel*>(child)) {
            SetBackground(child, desktop);
        }
    }
    QFile sheet(sheetPath);
    if (!sheet.open(QIODevice::ReadOnly)) {
        throw Failure(Failure::PermissionDenied,
                      QStringLiteral("%1: %2").arg(sheetPath, sheet.errorString()));
    }
    // A style sheet draws the controls in the desktop's own palette: a skinned window follows
    // the desktop's theme, light or dark, as a whole.
    window.setStyleSheet(QString::fromUtf8(sheet.readAll()));
}

PointerRules::PointerRules(Form1& window, BusyState& busy)
    : QObject(&window), m_window(window), m_busy(busy) {
    const QList<QWidget*> resetting = {&window, window.Text1, window.Frame1, window.Frame2,
                                       window.ListView1->viewport()};
    const QList<QWidget*> buttons = {window.PushButton1, window.PushButton2, window.PushButton4,
                                     window.PushButton7, window.PushButton9, window.PushButton10};
    for (QWidget* widget : resetting + buttons) {
        widget->setMouseTracking(true);
        widget->installEventFilter(this);
    }
    connect(&busy, &BusyState::busyChanged, this,
            [this](bool isBusy) { setPointer(isBusy ? Hourglass : Default); });
}

void PointerRules::showBusyPointer() {
    setPointer(Hourglass);
}

bool PointerRules::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() != QEvent::MouseMove || m_busy.isBusy()) {
        return false;
    }
    if (qobject_cast<QPushButton*>(watched)) {
        setPointer(Custom);
        return false;
    }
    // A move a child ignored travels on to its parent; only a move over the widget's own
    // background counts for it.
    auto* widget = static_cast<QWidget*>(watched);
    const QPoint position = static_cast<QMouseEvent*>(event)->position().toPoint();
    if (widget->childAt(position) == nullptr) {
        setPointer(Default);
    }
    return false;
}

void PointerRules::setPointer(Code code) {
    m_code = code;
    switch (code) {
        case Default:
            m_window.unsetCursor();
            break;
        case Arrow:
            m_window.setCursor(Qt::ArrowCursor);
            break;
        case Hourglass:
            m_window.setCursor(Qt::WaitCursor);
            break;
        case Custom:
            m_window.setCursor(m_customPicture.value_or(QCursor(Qt::PointingHandCursor)));
            break;
    }
}
