#pragma once

#include <QTreeView>

#include "joblist/joblistmodel.h"

class BusyState;
class ErrorReporter;

// The job list control, "ListView1": shows the rows of its model in one column and takes them
// out again by the Delete key, a double-click and "Clear List", never while the window is busy.
class JobListView : public QTreeView {
    Q_OBJECT
  public:
    static constexpr int kDeleteKeyCode = 46;

    JobListView(BusyState& busy, QWidget* parent = nullptr);

    JobListModel& jobs() { return m_model; }
    const JobListModel& jobs() const { return m_model; }

    // 1-based position of the selected row, 0 when none is selected.
    int selectedPosition() const;
    void selectPosition(int position);

    // Handlers: the list's KeyDown (Windows key codes: 46 is Delete) and DblClick.
    void ListView1_KeyDown(int keyCode);
    void ListView1_DblClick();
    // "Clear List".
    void PushButton9_Click(ErrorReporter& reporter);

  protected:
    void keyPressEvent(QKeyEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;

  private:
    void removeSelectedUnlessBusy();

    BusyState& m_busy;
    JobListModel m_model;
};
