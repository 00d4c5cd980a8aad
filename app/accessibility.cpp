/*
 * Adds keyboard and screen-reader support to an already built Form1. MakeAccessible gives six
 * buttons Alt-letter shortcuts and names the controls that have no caption. It installs one shared
 * event filter on every button, so plain Return or Enter clicks it. It also installs an
 * accessibility factory, once per process, that presents each MessageDialog widget as an alert.
 * The window's controls must already exist and carry their tool tips when it runs.
 */
#include "app/accessibility.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QShortcut>

#include "app/form1.h"
#include "app/messagedialog.h"
#include "convert/progressbar.h"
#include "joblist/joblistview.h"

namespace {

// Return and Enter press the focused button, as Space does.
class ReturnPressesButtons : public QObject {
public:
    using QObject::QObject;

protected:
    // Returning true swallows the key, so the button never sees that Return; Ctrl+Return or any
    // key with a modifier falls through unchanged.
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::KeyPress) {
            const int key = static_cast<QKeyEvent*>(event)->key();
            auto* button = qobject_cast<QPushButton*>(watched);
            if (button && (key == Qt::Key_Return || key == Qt::Key_Enter) &&
                static_cast<QKeyEvent*>(event)->modifiers() == Qt::NoModifier) {
                button->animateClick();
                return true;
            }
        }
        return QObject::eventFilter(watched, event);
    }
};

// A message box of the program has the role of Qt's own, so that screen readers read it out
// as soon as it appears.
QAccessibleInterface* MessageDialogAsAlert(const QString& className, QObject* object) {
    // Returning null for any other class lets Qt look further and build its usual interface.
    if (className == QLatin1String("MessageDialog") && object && object->isWidgetType()) {
        return new QAccessibleWidget(static_cast<QWidget*>(object), QAccessible::AlertMessage);
    }
    return nullptr;
}

// Alt and a letter presses a button, named in its tool tip; the captions stay the design's.
void AddShortcut(Form1& window, QPushButton* button, Qt::Key letter) {
    const QKeySequence keys(Qt::ALT | letter);
    auto* shortcut = new QShortcut(keys, &window);
    // The shortcut belongs to the window, so it fires wherever the focus is inside it; the check
    // keeps a disabled or hidden button from being clicked.
    QObject::connect(shortcut, &QShortcut::activated, button, [button] {
        if (button->isEnabled() && button->isVisible()) {
            button->animateClick();
        }
    });
    button->setToolTip(QStringLiteral("Shortcut: ") + keys.toString(QKeySequence::NativeText));
}

}  // namespace

void MakeAccessible(Form1& window) {
    AddShortcut(window, window.PushButton1, Qt::Key_A);
    AddShortcut(window, window.PushButton4, Qt::Key_F);
    AddShortcut(window, window.PushButton9, Qt::Key_C);
    AddShortcut(window, window.PushButton10, Qt::Key_L);
    AddShortcut(window, window.PushButton2, Qt::Key_S);
    AddShortcut(window, window.PushButton7, Qt::Key_B);
    window.Text1->setAccessibleName(QStringLiteral("Output folder"));
    window.PushButton7->setAccessibleName(QStringLiteral("Browse for the output folder"));
    window.ListView1->setAccessibleName(QStringLiteral("Files to convert"));
    // Copies the list's tool tip, which createControls sets, so this must run after the controls
    // exist.
    window.ListView1->setAccessibleDescription(window.ListView1->toolTip());
    window.ProgressBar1->setAccessibleName(window.ProgressBar1->text());
    auto* returnKey = new ReturnPressesButtons(&window);
    for (QPushButton* button : window.findChildren<QPushButton*>()) {
        button->installEventFilter(returnKey);
    }
    // The factory list is process-wide; the static makes a second window skip installing the
    // factory again.
    static const bool installed = [] {
        QAccessible::installFactory(MessageDialogAsAlert);
        return true;
    }();
    Q_UNUSED(installed);
}
