#include "joblist/joblistview.h"

#include <QHeaderView>
#include <QKeyEvent>

#include "app/busystate.h"
#include "app/guard.h"

JobListView::JobListView(BusyState& busy, QWidget* parent) : QTreeView(parent), m_busy(busy) {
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
