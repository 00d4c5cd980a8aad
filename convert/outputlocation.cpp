/*
 * Keeps the save-location controls and the settings store in step: each handler writes the state
 * it changed at once, and the browse handler picks a folder, remembers it for the next browse and
 * puts it into Text1 ending in a slash. A store that cannot be written is reported by the option
 * and text handlers in one warning per OutputLocation, and not at all after storeProblemTold. Each
 * browse step runs through a Guard under its own number.
 */
#include "convert/outputlocation.h"

#include <QLineEdit>
#include <QRadioButton>

#include "ground/apptitle.h"
#include "ground/desktop.h"
#include "ground/failure.h"
#include "ground/guard.h"
#include "ground/settings.h"
#include "shell/folderpicker.h"

namespace {
QString BooleanText(bool value) {
    // The store holds these options as the texts "True" and "False".
    return value ? QStringLiteral("True") : QStringLiteral("False");
}
}  // namespace

OutputLocation::OutputLocation(QRadioButton* option1, QRadioButton* option2, QWidget* frame2,
                               QLineEdit* text1, Desktop& desktop, QObject* parent)
    : QObject(parent),
      m_option1(option1),
      m_option2(option2),
      m_frame2(frame2),
      m_text1(text1),
      m_desktop(desktop) {}

bool OutputLocation::option1Selected() const {
    return m_option1->isChecked();
}
bool OutputLocation::option2Selected() const {
    return m_option2->isChecked();
}
QString OutputLocation::folderText() const {
    return m_text1->text();
}

void OutputLocation::updateFrame2() {
    m_frame2->setEnabled(option1Selected());
}

void OutputLocation::Option_Click() {
    // Both options are written, since selecting one clears the other; Frame2 follows afterwards.
    writeSettingOrTellOnce(QStringLiteral("Option1"), BooleanText(option1Selected()));
    writeSettingOrTellOnce(QStringLiteral("Option2"), BooleanText(option2Selected()));
    updateFrame2();
}

void OutputLocation::Text1_Change() {
    writeSettingOrTellOnce(QStringLiteral("Output Folder"), m_text1->text());
}

void OutputLocation::PushButton7_Click() {
    Guard guard(QStringLiteral("Marrowgate2021/08/31.Form1.PushButton7_Click"), m_desktop);
    QString chosen;
    // A failed read leaves the folder of the previous browse as the starting point.
    guard.run(100, [&] {
        m_lastBrowseFolder = settings::ReadSetting(QStringLiteral("LastFolderDot"), QString());
    });
    guard.run(100, [&] {
        chosen = PickFolder(m_desktop, QStringLiteral("Please select folder:"), m_lastBrowseFolder);
    });
    // An empty choice ends the handler before anything is stored or shown.
    if (guard.test(102, [&] { return chosen.isEmpty(); })) {
        return;
    }
    guard.run(104, [&] {
        m_lastBrowseFolder = chosen;
        settings::WriteSetting(QStringLiteral("LastFolderDot"), chosen);
    });
    // Its own step, so that a failed write above does not decide the separator.
    bool needsSeparator = true;
    guard.run(104, [&] { needsSeparator = !chosen.endsWith(u'/'); });
    if (needsSeparator) {
        // "/home/u/pdf" becomes "/home/u/pdf/" in Text1, while "/" stays as it is.
        guard.run(106, [&] { m_text1->setText(chosen + u'/'); });
    } else {
        guard.run(108, [&] { m_text1->setText(chosen); });
    }
}

void OutputLocation::writeSettingOrTellOnce(const QString& key, const QString& value) {
    try {
        settings::WriteSetting(key, value);
    } catch (const Failure& failure) {
        // Only the first failure is shown; m_toldStoreUnwritable is shared with storeProblemTold,
        // so a warning given at start-up silences these handlers too.
        if (m_toldStoreUnwritable) {
            return;
        }
        m_toldStoreUnwritable = true;
        m_desktop.showMessage(ApplicationTitle(), StoreProblemMessage(failure.description()),
                              Desktop::Icon::Warning);
    }
}
