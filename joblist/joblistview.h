#pragma once

#include <QPersistentModelIndex>
#include <QTreeView>
#include <functional>

#include "joblist/joblistmodel.h"

class BusyState;
class ErrorReporter;
class QFontMetrics;

// A path shortened to fit a width while its file name stays whole: the folder part gives way
// in the middle. A name too long by itself is shortened in its own middle.
QString ElidedPath(const QString& path, const QFontMetrics& metrics, int width);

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
    // Ctrl+Up and Ctrl+Down: the selected row changes places with the row above or below, as
    // dragging it there would.
    void MoveSelectedRow(int step);

    // Reordering by dragging a row with the button held: each move over another row exchanges
    // the two rows' paths, and the list scrolls when the pointer is high or low on the screen.
    static constexpr int kScrollUpBelowY = 305;
    static constexpr int kScrollDownFromY = 365;
    void ItemClick();
    void MouseDown();
    void MouseMove(const QPoint& position);
    void MouseUp();
    bool isDragging() const { return m_dragging; }

    // Where "drag.ico" is looked for.
    void setProgramFolder(const QString& folder) { m_programFolder = folder; }
    // The pointer's position on the screen; tests put the pointer where they need it.
    void setScreenPointerSource(std::function<QPoint()> source) {
        m_screenPointer = std::move(source);
    }

signals:
    void filesDropped(const QStringList& paths, int namesNotText);

protected:
    void resizeEvent(QResizeEvent* event) override;
    // An empty list with the keyboard's focus draws a focus frame, which no row would show.
    void paintEvent(QPaintEvent* event) override;
    QItemSelectionModel::SelectionFlags selectionCommand(
        const QModelIndex& index, const QEvent* event = nullptr) const override;
    void keyPressEvent(QKeyEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    void removeSelectedUnlessBusy();
    // The column is as wide as the user (or start-up) made it, and never narrower than the
    // list, so that it always fills the list's width.
    void fitColumn();
    void scrollNear(int hoveredPosition);
    // The texts of the rows at two list positions change places.
    void exchangeRows(int first, int second);

    BusyState& m_busy;
    JobListModel m_model;
    QString m_programFolder;
    std::function<QPoint()> m_screenPointer;
    bool m_dragging = false;
    QPersistentModelIndex m_draggedRow;
    int m_chosenColumnWidth = 0;
    bool m_fittingColumn = false;
};
