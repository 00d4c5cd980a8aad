#include "app/form1.h"

#include "joblist/joblistview.h"

namespace {
QtDesktop* MakeOwnDesktop(Desktop* given) { return given ? nullptr : new QtDesktop; }
}  // namespace

Form1::Form1(Desktop* desktop, QWidget* parent)
    : QWidget(parent),
      m_ownDesktop(MakeOwnDesktop(desktop)),
      m_desktop(desktop ? *desktop : *m_ownDesktop) {
    if (m_ownDesktop) {
        m_ownDesktop->setOwner(this);
    }
    setWindowTitle(QStringLiteral("Form1"));
    ListView1 = new JobListView(m_busy, this);
}

Form1::~Form1() = default;

void Form1::Form_Load() { setWindowTitle(QStringLiteral("Brindlewick")); }
