/*
 * Shows a modal message with an icon, a selectable plain text, an OK button and, when asked for,
 * an action button and a hidden details box. The constructor lays out a grid with the icon and
 * text in row 0, the buttons in row 1 and the details in row 2, and gives the dialog a fixed size.
 * The details button switches the details on and off; opening them lifts the fixed size and sizes
 * the dialog to the details' longest line, as far as the screen allows. Callers read actionChosen
 * after exec returns.
 */
#include "app/messagedialog.h"

#include <QDialogButtonBox>
#include <QGridLayout>
#include <QGuiApplication>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QStyle>

namespace {

const char kShowDetails[] = "Show Details...";
const char kHideDetails[] = "Hide Details...";

// The icon's size comes from the style's message box metric; NoIcon gives a null pixmap, so the
// icon label stays empty.
QPixmap IconPixmap(QMessageBox::Icon icon, const QWidget& dialog) {
    QStyle* style = dialog.style();
    const int size = style->pixelMetric(QStyle::PM_MessageBoxIconSize, nullptr, &dialog);
    switch (icon) {
        case QMessageBox::Warning:
            return style->standardIcon(QStyle::SP_MessageBoxWarning).pixmap(size, size);
        case QMessageBox::Information:
            return style->standardIcon(QStyle::SP_MessageBoxInformation).pixmap(size, size);
        case QMessageBox::Critical:
            return style->standardIcon(QStyle::SP_MessageBoxCritical).pixmap(size, size);
        case QMessageBox::Question:
            return style->standardIcon(QStyle::SP_MessageBoxQuestion).pixmap(size, size);
        case QMessageBox::NoIcon:
            break;
    }
    return {};
}

// What the icon says, for a screen reader.
QString IconName(QMessageBox::Icon icon) {
    switch (icon) {
        case QMessageBox::Warning:
            return QStringLiteral("Warning");
        case QMessageBox::Information:
            return QStringLiteral("Information");
        case QMessageBox::Critical:
            // Critical is read out as "Error".
            return QStringLiteral("Error");
        case QMessageBox::Question:
            return QStringLiteral("Question");
        case QMessageBox::NoIcon:
            break;
    }
    return {};
}

// The text wraps (a long folder breaks after its slashes) at half the screen's width, so that
// the box and its buttons stay on the screen whatever the scale; a short text keeps its width.
void WrapWithinScreen(QLabel& label, const QWidget* owner) {
    // Without an owner the primary screen decides; without any screen the limit falls back to 640
    // pixels.
    const QScreen* screen = owner ? owner->screen() : QGuiApplication::primaryScreen();
    const int widest = screen ? screen->availableGeometry().width() / 2 : 640;
    int longestLine = 0;
    // Example: on a screen 1920 pixels wide the limit is 960; a longest line of 300 pixels gives a
    // minimum width of 301, and one of 1500 pixels gives 960 and wraps.
    for (const QString& line : label.text().split(u'\n')) {
        longestLine = qMax(longestLine, label.fontMetrics().horizontalAdvance(line));
    }
    label.setWordWrap(true);
    label.setMinimumWidth(qMin(longestLine + 1, widest));
    label.setMaximumWidth(widest);
}

}  // namespace

MessageDialog::MessageDialog(QWidget* owner, const QString& title, const QString& text,
                             QMessageBox::Icon icon, const QString& details,
                             const QString& actionText)
    : QDialog(owner) {
    setWindowTitle(title);
    auto* layout = new QGridLayout(this);

    auto* iconLabel = new QLabel(this);
    iconLabel->setPixmap(IconPixmap(icon, *this));
    iconLabel->setAlignment(Qt::AlignTop);
    iconLabel->setAccessibleName(IconName(icon));
    layout->addWidget(iconLabel, 0, 0);

    auto* textLabel = new QLabel(text, this);
    textLabel->setObjectName(QStringLiteral("text"));
    // Plain text, so a name holding markup characters shows as typed.
    textLabel->setTextFormat(Qt::PlainText);
    textLabel->setTextInteractionFlags(Qt::TextSelectableByMouse);
    WrapWithinScreen(*textLabel, owner);
    layout->addWidget(textLabel, 0, 1);
    // The text column takes any extra width, not the icon column.
    layout->setColumnStretch(1, 1);

    QDialogButtonBox* buttons = addButtons(actionText, !details.isEmpty());
    layout->addWidget(buttons, 1, 0, 1, 2);

    // Without details there is neither a details box nor a details button, and toggleDetails is
    // never connected.
    if (!details.isEmpty()) {
        m_details = new QPlainTextEdit(details, this);
        m_details->setObjectName(QStringLiteral("details"));
        m_details->setAccessibleName(QStringLiteral("Details"));
        m_details->setReadOnly(true);
        m_details->setLineWrapMode(QPlainTextEdit::NoWrap);
        // Hidden until the details button is pressed; the stretch on row 2 gives it the room when
        // the user enlarges the dialog.
        m_details->hide();
        layout->addWidget(m_details, 2, 0, 1, 2);
        layout->setRowStretch(2, 1);
    }
    // Without the details nothing would fill the extra room.
    layout->setSizeConstraint(QLayout::SetFixedSize);
    // Keyboard focus starts on OK, so Enter or Space closes the dialog without choosing the
    // action.
    buttons->button(QDialogButtonBox::Ok)->setFocus();
}

QDialogButtonBox* MessageDialog::addButtons(const QString& actionText, bool withDetails) {
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok, this);
    QPushButton* ok = buttons->button(QDialogButtonBox::Ok);
    // OK is the default button; the other buttons turn off autoDefault so that focusing them never
    // moves Enter away from OK.
    ok->setDefault(true);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    if (!actionText.isEmpty()) {
        QPushButton* action = buttons->addButton(actionText, QDialogButtonBox::ActionRole);
        action->setObjectName(QStringLiteral("actionButton"));
        action->setAutoDefault(false);
        // The flag is set before accept, so it is already true when exec returns to the caller.
        connect(action, &QPushButton::clicked, this, [this] {
            m_actionChosen = true;
            accept();
        });
    }
    if (withDetails) {
        m_detailsButton =
            buttons->addButton(QString::fromLatin1(kShowDetails), QDialogButtonBox::ActionRole);
        m_detailsButton->setObjectName(QStringLiteral("detailsButton"));
        m_detailsButton->setAutoDefault(false);
        // This button only toggles the details and never closes the dialog.
        connect(m_detailsButton, &QPushButton::clicked, this, &MessageDialog::toggleDetails);
    }
    return buttons;
}

QSize MessageDialog::detailsSize() const {
    // Wide enough for the longest line, as far as the screen allows, and room for a dozen
    // lines; the user makes it larger as needed.
    const QFontMetrics metrics = m_details->fontMetrics();
    int widest = 0;
    for (const QString& line : m_details->toPlainText().split(u'\n')) {
        widest = qMax(widest, metrics.horizontalAdvance(line));
    }
    const QSize room = screen() ? screen()->availableSize() * 0.8 : QSize(800, 600);
    // The framing is what the dialog adds around the viewport, plus two average characters.
    // Example: dialog 400 wide, viewport 350, average character 8 gives 66; a longest line of 900
    // gives 966, kept between 400 and 80% of a 1920 screen (1536), so 966.
    const int framing = width() - m_details->viewport()->width() + 2 * metrics.averageCharWidth();
    // The dialog never shrinks: each bound is at least the current width or height, and the height
    // grows by twelve lines up to 80% of the screen.
    return {qBound(width(), widest + framing, qMax(width(), room.width())),
            qMin(height() + metrics.lineSpacing() * 12, qMax(height(), room.height()))};
}

void MessageDialog::toggleDetails() {
    // The current visibility decides the direction, so each press flips the state.
    const bool show = m_details->isHidden();
    m_details->setVisible(show);
    m_detailsButton->setText(QString::fromLatin1(show ? kHideDetails : kShowDetails));
    // The size grip appears only while the details show, the only time the dialog can be resized.
    setSizeGripEnabled(show);
    if (show) {
        layout()->setSizeConstraint(QLayout::SetMinimumSize);
        // The fixed size set the maximum too; the layout leaves that as it is.
        setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
        resize(detailsSize());
    } else {
        // Back to the fixed size, which shrinks the dialog to the text and buttons again.
        layout()->setSizeConstraint(QLayout::SetFixedSize);
    }
}
