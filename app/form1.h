#pragma once

#include <QWidget>
#include <memory>

#include "app/qtdesktop.h"
#include "ground/busystate.h"

class CaptionProgressBar;
class ConversionRun;
class DesktopSession;
class JobListCommands;
class JobListView;
class OutputLocation;
class PointerRules;
class QGroupBox;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QShortcut;
struct RunReport;

// The program's one window. It creates the controls at their places and connects each control
// to its handler; the handlers' work lives with the job list, the conversion and start-up.
class Form1 : public QWidget {
    Q_OBJECT
public:
    // Without a desktop the real dialogs are used.
    explicit Form1(Desktop* desktop = nullptr, QWidget* parent = nullptr);
    ~Form1() override;

    void Form_Load();

    Desktop& desktop() { return m_desktop; }
    // The folder holding the program and its companion files (Samples, cursors, skin).
    const QString& programFolder() const { return m_programFolder; }
    void setProgramFolder(const QString& folder);
    BusyState& busy() { return m_busy; }
    OutputLocation& outputLocation() { return *m_outputLocation; }
    ConversionRun& conversionRun() { return *m_conversionRun; }
    PointerRules& pointerRules() { return *m_pointerRules; }
    JobListCommands& jobListCommands() { return *m_jobListCommands; }

    // The controls, named as the program's handlers know them.
    QGroupBox* Frame1 = nullptr;
    QRadioButton* Option2 = nullptr;
    QRadioButton* Option1 = nullptr;
    QGroupBox* Frame2 = nullptr;
    QLineEdit* Text1 = nullptr;
    QPushButton* PushButton7 = nullptr;
    JobListView* ListView1 = nullptr;
    CaptionProgressBar* ProgressBar1 = nullptr;
    QPushButton* PushButton1 = nullptr;
    QPushButton* PushButton4 = nullptr;
    QPushButton* PushButton2 = nullptr;
    QPushButton* PushButton9 = nullptr;
    QPushButton* PushButton10 = nullptr;

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void createControls();
    void connectHandlers();
    void connectRunToDesktop();
    void runEnded(const RunReport& report);
    // "Stop converting now?"; a Yes asks the run to stop.
    bool askToStopRun();
    void Form_Unload();

    QString m_programFolder;
    std::unique_ptr<QtDesktop> m_ownDesktop;
    Desktop& m_desktop;
    BusyState m_busy;
    std::unique_ptr<OutputLocation> m_outputLocation;
    std::unique_ptr<ConversionRun> m_conversionRun;
    std::unique_ptr<PointerRules> m_pointerRules;
    std::unique_ptr<JobListCommands> m_jobListCommands;
    DesktopSession* m_session = nullptr;
    // Escape, only while a run converts.
    QShortcut* m_stopShortcut = nullptr;
    // The window was closed during a run and the user chose to stop: the program ends when
    // the run does.
    bool m_endAfterRun = false;
};
