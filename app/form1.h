#pragma once

#include <QWidget>

#include "app/busystate.h"
#include "app/desktop.h"

class JobListView;

// The program's one window.
class Form1 : public QWidget {
    Q_OBJECT
public:
    explicit Form1(Desktop* desktop = nullptr, QWidget* parent = nullptr);
    ~Form1() override;

    void Form_Load();

    JobListView* ListView1 = nullptr;

private:
    std::unique_ptr<QtDesktop> m_ownDesktop;
    Desktop& m_desktop;
    BusyState m_busy;
};
