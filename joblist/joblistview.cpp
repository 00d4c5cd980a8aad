#include "joblist/joblistview.h"

#include <QCursor>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMimeData>
#include <QPixmap>

#include "app/busystate.h"
#include "app/guard.h"
#include "joblist/joblistcommands.h"

JobListView::JobListView(BusyState& busy, QWidget* parent)
    : QTreeView(parent), m_busy(busy), m_screenPointer([] { return QCursor::pos(); }) {
    setObjectName(QStringLiteral("ListView1"));
    setModel(&m_model);
    setRootIsDecorated(false);
    setItemsExpandable(false);
    setUniformRowHeights(true);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    header()->setStretchLastSection(false);
    header()->setSectionsMovable(false);
    // Rows never leave the list by dragging; files and folders come in from outside.
    setDragEnabled(false);
    setAcceptDrops(true);
    viewport()->setAcceptDrops(true);
    setDropIndicatorShown(false);
    connect(this, &QAbstractItemView::pressed, this, [this] { ItemClick(); });
}

int JobListView::selectedPosition() const {
    const QModelIndexList selected = selectionModel()->selectedRows();
    return selected.isEmpty() ? 0 : selected.constFirst().row() + 1;
}

void JobListView::selectPosition(int position) {
    const QModelIndex row = m_model.index(position - 1, 0);
    selectionModel()->setCurrentIndex(
        row, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
}

void JobListView::removeSelectedUnlessBusy() {
    if (m_busy.isBusy() || m_model.count() == 0) {
        return;
    }
    const int position = selectedPosition();
    if (position > 0) {
        m_model.removeRow(position);
    }
}

void JobListView::ListView1_KeyDown(int keyCode) {
    if (keyCode == kDeleteKeyCode) {
        removeSelectedUnlessBusy();
    }
}

void JobListView::ListView1_DblClick() {
    removeSelectedUnlessBusy();
}

void JobListView::PushButton9_Click(ErrorReporter& reporter) {
    Guard guard(QStringLiteral("Marrowgate2021/08/31.Form1.PushButton9_Click"), reporter);
    if (m_busy.isBusy()) {
        return;
    }
    guard.run(100, [&] { m_model.clear(); });
}

QItemSelectionModel::SelectionFlags JobListView::selectionCommand(const QModelIndex& index,
                                                                  const QEvent* event) const {
    // A click on blank space below the rows keeps the selection: the first click of a
    // double-click there must leave the row that the double-click removes.
    if (!index.isValid() && event != nullptr &&
        (event->type() == QEvent::MouseButtonPress || event->type() == QEvent::MouseButtonRelease ||
         event->type() == QEvent::MouseButtonDblClick)) {
        return QItemSelectionModel::NoUpdate;
    }
    return QTreeView::selectionCommand(index, event);
}

void JobListView::keyPressEvent(QKeyEvent* event) {
    // Delete removes whatever modifiers come with it; other keys keep their ordinary meaning.
    if (event->key() == Qt::Key_Delete) {
        ListView1_KeyDown(kDeleteKeyCode);
        event->accept();
        return;
    }
    QTreeView::keyPressEvent(event);
}

void JobListView::mouseDoubleClickEvent(QMouseEvent* event) {
    QTreeView::mouseDoubleClickEvent(event);
    ListView1_DblClick();
}

void JobListView::ItemClick() {
    QPixmap picture;
    const bool loaded = picture.load(m_programFolder + QStringLiteral("/drag.ico"));
    viewport()->setCursor(loaded ? QCursor(picture) : QCursor(Qt::DragMoveCursor));
    m_draggedRow = m_model.index(selectedPosition() - 1, 0);
}

void JobListView::MouseDown() {
    m_dragging = true;
}

void JobListView::MouseUp() {
    m_dragging = false;
    viewport()->setCursor(Qt::ArrowCursor);
}

void JobListView::MouseMove(const QPoint& position) {
    if (!m_dragging) {
        return;
    }
    const QModelIndex hovered = indexAt(position);
    if (!hovered.isValid() || !m_draggedRow.isValid()) {
        return;
    }
    const int hoveredPosition = hovered.row() + 1;
    const int draggedPosition = m_draggedRow.row() + 1;
    const QString draggedText = m_model.textOfRow(draggedPosition);
    if (m_model.textOfRow(hoveredPosition) == draggedText) {
        return;
    }
    m_model.setTextOfRow(draggedPosition, m_model.textOfRow(hoveredPosition));
    m_model.setTextOfRow(hoveredPosition, draggedText);
    // Selecting would scroll the row into view by itself; only the screen thresholds scroll.
    setAutoScroll(false);
    selectPosition(hoveredPosition);
    setAutoScroll(true);
    m_draggedRow = m_model.index(hoveredPosition - 1, 0);
    scrollNear(hoveredPosition);
}

void JobListView::scrollNear(int hoveredPosition) {
    // The thresholds are heights on the screen, not within the list.
    const int screenY = m_screenPointer().y();
    if (screenY < kScrollUpBelowY && hoveredPosition >= 2) {
        scrollTo(m_model.index(hoveredPosition - 2, 0));
    } else if (screenY >= kScrollDownFromY && hoveredPosition < m_model.count()) {
        scrollTo(m_model.index(hoveredPosition, 0));
    }
}

void JobListView::mousePressEvent(QMouseEvent* event) {
    MouseDown();
    QTreeView::mousePressEvent(event);
}

void JobListView::mouseMoveEvent(QMouseEvent* event) {
    // While dragging, the handler alone decides the selection.
    if (m_dragging) {
        MouseMove(event->position().toPoint());
        return;
    }
    QTreeView::mouseMoveEvent(event);
}

void JobListView::mouseReleaseEvent(QMouseEvent* event) {
    QTreeView::mouseReleaseEvent(event);
    MouseUp();
}

void JobListView::dragEnterEvent(QDragEnterEvent* event) {
    if (JobListCommands::OLEDragOver(*event->mimeData())) {
        event->acceptProposedAction();
    } else {
        event->ignore();
    }
}

void JobListView::dragMoveEvent(QDragMoveEvent* event) {
    if (JobListCommands::OLEDragOver(*event->mimeData())) {
        event->acceptProposedAction();
    } else {
        event->ignore();
    }
}

void JobListView::dropEvent(QDropEvent* event) {
    const QStringList paths = JobListCommands::DroppedPaths(*event->mimeData());
    if (paths.isEmpty()) {
        event->ignore();
        return;
    }
    event->acceptProposedAction();
    emit filesDropped(paths);
}
