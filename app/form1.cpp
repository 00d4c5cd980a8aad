/*
 * Builds the converter's fixed-size window and wires its buttons, list and save options to the
 * objects that do the work: OutputLocation, ConversionRun, JobListCommands and PointerRules, which
 * share one BusyState and one Desktop. The constructor creates the controls first, then those
 * objects, then the connections, and calls MakeAccessible last, because each step reads what the
 * one before made. During a run the start button becomes a stop button, and Escape asks the same
 * question. The end of the run restores both and, if the window was being closed, ends the
 * program.
 */
#include "app/form1.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QGroupBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QShortcut>

#include "app/accessibility.h"
#include "app/appearance.h"
#include "app/desktopsession.h"
#include "app/layout.h"
#include "app/startup.h"
#include "convert/conversionrun.h"
#include "convert/outputlocation.h"
#include "convert/progressbar.h"
#include "ground/apptitle.h"
#include "joblist/joblistcommands.h"
#include "joblist/joblistview.h"

namespace {

// Creates the control from the given arguments followed by its container as parent, then names and
// places it; Place<QGroupBox>(this, "Frame1", rect, title) builds QGroupBox(title, this).
template <class Control, class... Args>
Control* Place(QWidget* container, const char* name, QRect geometry, Args&&... args) {
    auto* control = new Control(std::forward<Args>(args)..., container);
    control->setObjectName(QLatin1String(name));
    control->setGeometry(geometry);
    return control;
}

}  // namespace

// Without a desktop passed in, the window makes its own QtDesktop as its child and hands that one
// reference to every part.
Form1::Form1(Desktop* desktop, QWidget* parent)
    : QWidget(parent),
      m_programFolder(QCoreApplication::applicationDirPath()),
      m_ownDesktop(desktop ? nullptr : new QtDesktop(this)),
      m_desktop(desktop ? *desktop : *m_ownDesktop) {
    setObjectName(QStringLiteral("Form1"));
    setWindowTitle(QStringLiteral("Form1"));
    createControls();
    m_outputLocation = std::make_unique<OutputLocation>(Option1, Option2, Frame2, Text1, m_desktop);
    // The lambda reads m_pointerRules only when called, so the run must not call it before the
    // next statement creates the rules.
    m_conversionRun =
        std::make_unique<ConversionRun>(ListView1->jobs(), *m_outputLocation, *ProgressBar1, m_busy,
                                        m_desktop, [this] { m_pointerRules->showBusyPointer(); });
    m_pointerRules = std::make_unique<PointerRules>(*this, m_busy);
    m_jobListCommands =
        std::make_unique<JobListCommands>(ListView1->jobs(), m_busy, m_desktop, m_programFolder);
    ListView1->setProgramFolder(m_programFolder);
    ApplyDesignAppearance(*this);
    connectHandlers();
    connectRunToDesktop();
    MakeAccessible(*this);
}

Form1::~Form1() = default;

void Form1::createControls() {
    setFixedSize(TwipsToPixels(8040), TwipsToPixels(6690));
    // Set before the controls exist, so that each is laid out once, in its own font.
    setFont(ArialBold(9));

    Frame1 = Place<QGroupBox>(this, "Frame1", TwipsRect(120, 3710, 7800, 1815),
                              QStringLiteral("Save Option"));
    Option2 = Place<QRadioButton>(Frame1, "Option2", TwipsRect(240, 1410, 3615, 255),
                                  QStringLiteral("Save results in folder of original file"));
    Option1 = Place<QRadioButton>(Frame1, "Option1", TwipsRect(240, 300, 3615, 255),
                                  QStringLiteral("Save results to this folder:"));
    Option1->setChecked(true);
    Frame2 = Place<QGroupBox>(Frame1, "Frame2", TwipsRect(480, 510, 6840, 810));
    Text1 = Place<QLineEdit>(Frame2, "Text1", TwipsRect(240, 300, 5670, 345));
    PushButton7 = Place<QPushButton>(Frame2, "PushButton7", TwipsRect(6000, 300, 600, 345),
                                     QStringLiteral("..."));

    ListView1 = new JobListView(m_busy, this);
    ListView1->setGeometry(TwipsRect(120, 120, 7800, 2535));
    ListView1->setToolTip(QStringLiteral(
        "Drag and drop files here. Double-click item to remove it. Move | line to right and out of "
        "window to reveal full names."));

    ProgressBar1 = new CaptionProgressBar(this);
    ProgressBar1->setGeometry(TwipsRect(120, 6170, 7800, 405));
    PushButton1 = Place<QPushButton>(this, "PushButton1", TwipsRect(120, 2750, 3840, 405),
                                     QStringLiteral("Add PS File(s)"));
    PushButton4 = Place<QPushButton>(this, "PushButton4", TwipsRect(4080, 2750, 3840, 405),
                                     QStringLiteral("Add All PS File(s) In Folder"));
    PushButton2 = Place<QPushButton>(this, "PushButton2", TwipsRect(120, 5650, 7800, 405),
                                     QStringLiteral("Start Converting To PDF"));
    PushButton9 = Place<QPushButton>(this, "PushButton9", TwipsRect(120, 3260, 3840, 405),
                                     QStringLiteral("Clear List"));
    PushButton10 = Place<QPushButton>(this, "PushButton10", TwipsRect(4080, 3260, 3840, 405),
                                      QStringLiteral("Load Sample/Example Files"));

    // Keyboard order: the list, then the buttons, then the save options.
    QWidget* tabOrder[] = {ListView1,    PushButton1, PushButton4, PushButton2, PushButton9,
                           PushButton10, Text1,       PushButton7, Option1,     Option2};
    // Links each control to the next one: ten controls give nine setTabOrder calls, from the list
    // to Option2.
    for (size_t i = 1; i < std::size(tabOrder); ++i) {
        setTabOrder(tabOrder[i - 1], tabOrder[i]);
    }
}

void Form1::setProgramFolder(const QString& folder) {
    m_programFolder = folder;
    ListView1->setProgramFolder(folder);
    m_jobListCommands->setProgramFolder(folder);
}

void Form1::connectHandlers() {
    connect(PushButton1, &QPushButton::clicked, this,
            [this] { m_jobListCommands->PushButton1_Click(); });
    connect(PushButton4, &QPushButton::clicked, this,
            [this] { m_jobListCommands->PushButton4_Click(); });
    connect(PushButton10, &QPushButton::clicked, this,
            [this] { m_jobListCommands->PushButton10_Click(); });
    connect(ListView1, &JobListView::filesDropped, this,
            [this](const QStringList& paths, int namesNotText) {
                m_jobListCommands->OLEDragDrop(paths, namesNotText);
            });
    // During a run the button reads "Stop Converting" and asks what Escape asks.
    connect(PushButton2, &QPushButton::clicked, this, [this] {
        // Idle, a click starts a run; during a run with no stop yet, it asks; once a stop has been
        // asked for, further clicks do nothing until runEnded.
        if (!m_conversionRun->jobsRunning()) {
            m_conversionRun->PushButton2_Click();
        } else if (!m_conversionRun->stopRequested()) {
            askToStopRun();
        }
    });
    connect(PushButton9, &QPushButton::clicked, this,
            [this] { ListView1->PushButton9_Click(m_desktop); });
    connect(PushButton7, &QPushButton::clicked, this,
            [this] { m_outputLocation->PushButton7_Click(); });
    for (QRadioButton* option : {Option1, Option2}) {
        // toggled also fires for the button that loses the check; reacting only to the one that
        // gains it runs Option_Click once per change.
        connect(option, &QRadioButton::toggled, this, [this](bool selected) {
            if (selected) {
                m_outputLocation->Option_Click();
            }
        });
    }
    connect(Text1, &QLineEdit::textChanged, this, [this] { m_outputLocation->Text1_Change(); });
}

void Form1::Form_Load() {
    RunStartup(*this);
}

void Form1::connectRunToDesktop() {
    m_session = new DesktopSession(this);
    m_stopShortcut = new QShortcut(QKeySequence(Qt::Key_Escape), this);
    // Disabled until runStarted, so Escape asks nothing when no run is going on.
    m_stopShortcut->setEnabled(false);
    connect(m_stopShortcut, &QShortcut::activated, this, [this] {
        if (m_conversionRun->jobsRunning() && !m_conversionRun->stopRequested()) {
            askToStopRun();
        }
    });
    connect(m_conversionRun.get(), &ConversionRun::runStarted, this, [this] {
        PushButton2->setText(QStringLiteral("Stop Converting"));
        m_stopShortcut->setEnabled(true);
        m_session->preventSuspend(QStringLiteral("Converting PostScript files to PDF"));
        m_session->showProgress(0.0);
    });
    connect(m_conversionRun.get(), &ConversionRun::runProgress, this,
            [this](int finishedJobs, int jobCount) {
                // For example, three of four jobs finished shows 0.75 on the launcher.
                m_session->showProgress(double(finishedJobs) / jobCount);
            });
    connect(m_conversionRun.get(), &ConversionRun::runEnded, this, &Form1::runEnded);
}

void Form1::runEnded(const RunReport& report) {
    PushButton2->setText(QStringLiteral("Start Converting To PDF"));
    m_stopShortcut->setEnabled(false);
    // A user who has turned to another window learns that the run is over without looking.
    if (!isActiveWindow() && !m_endAfterRun) {
        m_session->notify(report.notificationSummary(), report.notificationBody());
        m_desktop.markWindowUrgent();
    }
    m_session->hideProgress();
    m_session->allowSuspend();
    // Set by closeEvent when the user agreed to stop while closing; the program ends here, after
    // the launcher progress and the suspend hold have been released.
    if (m_endAfterRun) {
        m_endAfterRun = false;
        Form_Unload();
    }
}

// Returns whether the user agreed; a No leaves the run going untouched.
bool Form1::askToStopRun() {
    if (!m_desktop.askYesNo(ApplicationTitle(), QStringLiteral("Stop converting now?"))) {
        return false;
    }
    m_conversionRun->requestStop();
    return true;
}

void Form1::closeEvent(QCloseEvent* event) {
    // With no run going, the window closes and the program ends at once.
    if (!m_conversionRun->jobsRunning()) {
        event->accept();
        Form_Unload();
        return;
    }
    // The window stays until the job under way has ended, so that its PDF is finished (or
    // fails) as usual; the program then ends with the run.
    event->ignore();
    // Once stopping has been agreed while closing, another close asks nothing; a No keeps both the
    // window and the run.
    if (!m_endAfterRun && askToStopRun()) {
        m_endAfterRun = true;
    }
}

void Form1::Form_Unload() {
    // Every setting was stored when it changed.
    m_desktop.endProgram();
}
