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

#include "app/busystate.h"
#include "app/failure.h"
#include "app/form1.h"
#include "convert/progressbar.h"
#include "joblist/joblistview.h"

QFont ArialBold(double pointSize) {
    QFont font(QStringLiteral("Arial"));
    font.setBold(true);
    font.setPointSizeF(pointSize);
    return font;
}

namespace {

void SetBackground(QWidget* widget, const QColor& colour) {
    QPalette palette = widget->palette();
    palette.setColor(QPalette::Window, colour);
    palette.setColor(QPalette::Button, colour);
    widget->setPalette(palette);
    widget->setAutoFillBackground(true);
}

}  // namespace

void ApplyDesignAppearance(Form1& window) {
    SetBackground(&window, Qt::white);
    for (QPushButton* button : {window.PushButton1, window.PushButton2, window.PushButton4,
                                window.PushButton7, window.PushButton9, window.PushButton10}) {
        button->setFont(ArialBold(11.25));
        QPalette palette = button->palette();
        palette.setColor(QPalette::Button, Qt::white);
        button->setPalette(palette);
    }
    // Frames and option buttons show the window's white through their own background.
    for (QWidget* plain : std::initializer_list<QWidget*>{window.Frame1, window.Frame2,
                                                          window.Option1, window.Option2}) {
        QPalette palette = plain->palette();
        palette.setColor(QPalette::Window, Qt::white);
        plain->setPalette(palette);
    }
    QPalette barPalette = window.ProgressBar1->palette();
    barPalette.setColor(QPalette::Window, Qt::white);
    barPalette.setColor(QPalette::Base, Qt::white);
    window.ProgressBar1->setPalette(barPalette);
}

void ApplySkin(Form1& window, const QString& programFolder) {
    const QString sheetPath = programFolder + QStringLiteral("/x/o.cjs");
    const QFileInfo sheetInfo(sheetPath);
    if (!sheetInfo.isFile() || sheetInfo.isHidden()) {
        return;
    }
    const QColor buttonFace = QApplication::palette().color(QPalette::Button);
    SetBackground(&window, buttonFace);
    for (QWidget* child : window.findChildren<QWidget*>()) {
        if (qobject_cast<QRadioButton*>(child) || qobject_cast<QCheckBox*>(child) ||
            qobject_cast<QGroupBox*>(child) || qobject_cast<QLabel*>(child)) {
            SetBackground(child, buttonFace);
        }
    }
    QFile sheet(sheetPath);
    if (!sheet.open(QIODevice::ReadOnly)) {
        throw Failure(Failure::PermissionDenied,
                      QStringLiteral("%1: %2").arg(sheetPath, sheet.errorString()));
    }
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
