/*
 * Shows the job list in a one-column tree view over its own JobListModel, and draws each path so
 * that its file name stays visible. Key presses, double-clicks and the clear button become
 * removals, which BusyState blocks while a run is going. Ctrl+Up/Down and a press followed by
 * dragging reorder rows by exchanging their texts, and exchanged rows lose their marks. Files
 * dropped from outside are checked through JobListCommands and handed on by filesDropped, not
 * added here. The column is kept at least as wide as the viewport, or at the width the user
 * dragged it to when that is wider.
 */
#include "joblist/joblistview.h"

#include <QApplication>
#include <QCursor>
#include <QHeaderView>
#include <QHelpEvent>
#include <QKeyEvent>
#include <QMimeData>
#include <QPainter>
#include <QPixmap>
#include <QScrollBar>
#include <QStyleOptionFocusRect>
#include <QStyledItemDelegate>
#include <QTextDocument>
#include <QToolTip>

#include "ground/busystate.h"
#include "ground/guard.h"
#include "joblist/joblistcommands.h"

// Keeps the last path segment whole where it can: when "/home/u/jobs/a.ps" is too wide,
// "/home/u/jobs" is shortened in the middle to fit the room left beside "/a.ps", and "/a.ps" is
// appended.
QString ElidedPath(const QString& path, const QFontMetrics& metrics, int width) {
    if (metrics.horizontalAdvance(path) <= width) {
        return path;
    }
    const qsizetype slash = path.lastIndexOf(u'/');
    const QString name = path.mid(slash);  // with its "/", when there is one
    const int room = width - metrics.horizontalAdvance(name);
    const QString ellipsis(QChar(0x2026));
    // With no slash past the first character, or too little room beside the name for even an
    // ellipsis, only the text after the last slash (the whole path when there is none) is
    // shortened in the middle to the full width.
    if (slash <= 0 || room < metrics.horizontalAdvance(ellipsis)) {
        return metrics.elidedText(path.mid(slash + 1), Qt::ElideMiddle, width);
    }
    return metrics.elidedText(path.left(slash), Qt::ElideMiddle, room) + name;
}

namespace {

// Draws each row's path so that its file name stays in view, and shows the whole path as the
// row's tool tip when it had to be shortened. Elsewhere the list's own tool tip shows.
class PathDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    bool helpEvent(QHelpEvent* event, QAbstractItemView* view, const QStyleOptionViewItem& option,
                   const QModelIndex& index) override {
        // Returning false leaves other help events, and points outside any row, to the view's own
        // handling.
        if (event->type() != QEvent::ToolTip || !index.isValid()) {
            return false;
        }
        QStyleOptionViewItem row = option;
        // The base class is called by name, bypassing this class's override, so row.text is the
        // full path and the width test sees its real length.
        QStyledItemDelegate::initStyleOption(&row, index);
        const bool fits = row.fontMetrics.horizontalAdvance(row.text) <= TextWidth(row);
        // A row marked by the last run tells how it fared; the list's own hint otherwise.
        const QString outcome = index.data(Qt::ToolTipRole).toString();
        if (fits && outcome.isEmpty()) {
            return false;
        }
        // A shortened, marked row shows the full path, a line break, then the outcome words; a
        // shortened unmarked row shows only the path.
        const QString tip = fits                ? outcome
                            : outcome.isEmpty() ? row.text
                                                : row.text + u'\n' + outcome;
        // Names and warnings come from files and documents: shown as plain text, never markup.
        QToolTip::showText(event->globalPos(),
                           Qt::mightBeRichText(tip) ? Qt::convertFromPlainText(tip) : tip,
                           view->viewport(), option.rect);
        return true;
    }

protected:
    void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override {
        QStyledItemDelegate::initStyleOption(option, index);
        // The text is shortened before painting so that the file name survives; the style's own
        // middle elision acts only if its width still falls short.
        option->text = ElidedPath(option->text, option->fontMetrics, TextWidth(*option));
        option->textElideMode = Qt::ElideMiddle;
    }

private:
    // The width the style gives the text of a row, inside its margins.
    static int TextWidth(const QStyleOptionViewItem& option) {
        const QStyle* style = option.widget ? option.widget->style() : QApplication::style();
        // With a focus-frame margin of 2, a 300-pixel text rectangle leaves 300 - 2*3 = 294 pixels
        // for the text.
        const int margin =
            style->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, option.widget) + 1;
        return style->subElementRect(QStyle::SE_ItemViewItemText, &option, option.widget).width() -
               2 * margin;
    }
};

}  // namespace

// m_screenPointer starts as the cursor's screen position and is read only by scrollNear.
JobListView::JobListView(BusyState& busy, QWidget* parent)
    : QTreeView(parent), m_busy(busy), m_screenPointer([] { return QCursor::pos(); }) {
    setObjectName(QStringLiteral("ListView1"));
    setModel(&m_model);
    setRootIsDecorated(false);
    setItemsExpandable(false);
    setUniformRowHeights(true);
    // Single selection lets selectedPosition take just the first selected row.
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
    setItemDelegate(new PathDelegate(this));
    // A press on a row records it as the dragged row and sets the drag cursor through ItemClick.
    connect(this, &QAbstractItemView::pressed, this, [this] { ItemClick(); });
    connect(header(), &QHeaderView::sectionResized, this, [this](int, int, int width) {
        // Only a width the user sets is remembered; fitColumn raises m_fittingColumn around its
        // own resize so that resize is not taken for a user choice.
        if (!m_fittingColumn) {
            m_chosenColumnWidth = width;
            fitColumn();
        }
    });
}

void JobListView::fitColumn() {
    if (m_model.columnCount() == 0) {
        return;
    }
    // With a chosen width of 300 and a 500-pixel viewport the column fills 500; with a chosen
    // width of 800 it stays 800 and the horizontal scroll bar appears.
    const int width = std::max(m_chosenColumnWidth, viewport()->width());
    if (columnWidth(0) != width) {
        m_fittingColumn = true;
        setColumnWidth(0, width);
        m_fittingColumn = false;
    }
}

// Called for every change of the list's room, a vertical scroll bar coming or going included.
void JobListView::paintEvent(QPaintEvent* event) {
    QTreeView::paintEvent(event);
    // Only an empty list that has focus gets the frame, painted after the view so it lies on top.
    if (!hasFocus() || model() == nullptr || model()->rowCount() > 0) {
        return;
    }
    QPainter painter(viewport());
    QStyleOptionFocusRect frame;
    frame.initFrom(this);
    // Drawn however the focus came, by keyboard or by start-up: the styles draw it only for
    // the keyboard.
    frame.state |= QStyle::State_KeyboardFocusChange;
    // The frame sits 2 pixels inside the viewport on every side.
    frame.rect = viewport()->rect().adjusted(2, 2, -2, -2);
    frame.backgroundColor = palette().color(QPalette::Base);
    style()->drawPrimitive(QStyle::PE_FrameFocusRect, &frame, &painter, this);
}

void JobListView::resizeEvent(QResizeEvent* event) {
    QTreeView::resizeEvent(event);
    // The viewport width may have changed, so the column is fitted again.
    fitColumn();
}

int JobListView::selectedPosition() const {
    const QModelIndexList selected = selectionModel()->selectedRows();
    // 0 means nothing is selected; otherwise the position is 1-based, as the model counts.
    return selected.isEmpty() ? 0 : selected.constFirst().row() + 1;
}

void JobListView::selectPosition(int position) {
    const QModelIndex row = m_model.index(position - 1, 0);
    // The row becomes current and the whole selection is replaced by it.
    selectionModel()->setCurrentIndex(
        row, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
}

void JobListView::removeSelectedUnlessBusy() {
    // Nothing is removed during a run; with no selection the position is 0 and nothing happens
    // either.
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
    // While busy the list is left as it is; clearing drops rows, marks and counts, and the view
    // scrolls back to its left edge.
    if (m_busy.isBusy()) {
        return;
    }
    guard.run(100, [&] {
        m_model.clear();
        horizontalScrollBar()->setValue(0);
    });
}

void JobListView::MoveSelectedRow(int step) {
    const int position = selectedPosition();
    const int target = position + step;
    // Moving row 1 up gives target 0 and moving the last row down gives count()+1; both are
    // ignored.
    if (position == 0 || target < 1 || target > m_model.count()) {
        return;
    }
    exchangeRows(position, target);
    selectPosition(target);
    scrollTo(m_model.index(target - 1, 0));
}

void JobListView::exchangeRows(int first, int second) {
    // The first text is copied before it is overwritten; each setTextOfRow keeps the occurrence
    // counts right and clears that row's mark.
    const QString firstText = m_model.textOfRow(first);
    m_model.setTextOfRow(first, m_model.textOfRow(second));
    m_model.setTextOfRow(second, firstText);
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
    // Ctrl+Up moves the selected row up one place and Ctrl+Down moves it down, keeping it selected
    // and in view.
    if ((event->key() == Qt::Key_Up || event->key() == Qt::Key_Down) &&
        (event->modifiers() & Qt::ControlModifier)) {
        MoveSelectedRow(event->key() == Qt::Key_Up ? -1 : 1);
        event->accept();
        return;
    }
    QTreeView::keyPressEvent(event);
}

void JobListView::mouseDoubleClickEvent(QMouseEvent* event) {
    // The base handling runs first, then the row that the double-click left selected is removed.
    QTreeView::mouseDoubleClickEvent(event);
    ListView1_DblClick();
}

void JobListView::ItemClick() {
    QPixmap picture;
    // When the icon in the program folder cannot be loaded, the style's move cursor is used
    // instead.
    const bool loaded = picture.load(m_programFolder + QStringLiteral("/drag.ico"));
    viewport()->setCursor(loaded ? QCursor(picture) : QCursor(Qt::DragMoveCursor));
    // With no selection the index is invalid, so MouseMove exchanges nothing until a row is
    // pressed.
    m_draggedRow = m_model.index(selectedPosition() - 1, 0);
}

void JobListView::MouseDown() {
    // Set before the base press handling, which emits pressed and so runs ItemClick.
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
    // When the hovered row holds the same text as the dragged row (itself or a duplicate path),
    // nothing is exchanged.
    if (m_model.textOfRow(hoveredPosition) == m_model.textOfRow(draggedPosition)) {
        return;
    }
    // The two rows swap places: dragging row 3 over row 5 swaps rows 3 and 5 and leaves row 4
    // where it was.
    exchangeRows(draggedPosition, hoveredPosition);
    // Selecting would scroll the row into view by itself; only the screen thresholds scroll.
    setAutoScroll(false);
    selectPosition(hoveredPosition);
    setAutoScroll(true);
    // The dragged row now follows its text to the hovered position.
    m_draggedRow = m_model.index(hoveredPosition - 1, 0);
    scrollNear(hoveredPosition);
}

void JobListView::scrollNear(int hoveredPosition) {
    // The thresholds are heights on the screen, not within the list.
    const int screenY = m_screenPointer().y();
    // Above the upper threshold the row before the hovered one is brought into view, and from the
    // lower threshold on the row after it, each only when such a row exists.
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
        // The base move handling is skipped, so it cannot extend or change the selection while
        // rows are being exchanged.
        MouseMove(event->position().toPoint());
        return;
    }
    QTreeView::mouseMoveEvent(event);
}

void JobListView::mouseReleaseEvent(QMouseEvent* event) {
    // The base release handling runs before dragging stops and the arrow cursor comes back.
    QTreeView::mouseReleaseEvent(event);
    MouseUp();
}

void JobListView::dragEnterEvent(QDragEnterEvent* event) {
    // The same test runs on entering and on every move, so data that names no local file is
    // refused throughout.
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
    int namesNotText = 0;
    const QStringList paths = JobListCommands::DroppedPaths(*event->mimeData(), &namesNotText);
    // A drop whose only items had names that are not valid text is still accepted, so that the
    // message about them can be shown.
    if (paths.isEmpty() && namesNotText == 0) {
        event->ignore();
        return;
    }
    event->acceptProposedAction();
    // The paths and the count go on together, so one message can cover these names and any found
    // later inside dropped folders.
    emit filesDropped(paths, namesNotText);
}
