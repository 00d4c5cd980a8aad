/*
 * Keeps the job list's input paths as a one-column table model whose interface counts rows from 1
 * while storage counts from 0. Three stores change together: m_rows holds the texts, m_occurrences
 * counts how many rows hold each text so that ListContains is one hash lookup, and m_marks stays
 * empty until markRow first fills one mark per row, after which every add, remove or text change
 * keeps it the same length as m_rows. Each change is wrapped in the matching begin/end call or a
 * dataChanged signal so that attached views stay in step.
 */
#include "joblist/joblistmodel.h"

#include <QApplication>
#include <QIcon>
#include <QStyle>

void JobListModel::addColumn(const QString& caption) {
    // Caption and flag are set between begin and end, so columnCount reports the column only as
    // the insert completes.
    beginInsertColumns({}, 0, 0);
    m_columnCaption = caption;
    m_hasColumn = true;
    endInsertColumns();
}

void JobListModel::countOut(const QString& path) {
    const auto found = m_occurrences.find(path);
    // A path that was never counted is ignored; the key is erased at zero so that ListContains
    // turns false once no row holds the path. Two rows of "a.ps": removing one leaves 1, removing
    // the other erases the key.
    if (found != m_occurrences.end() && --found.value() == 0) {
        m_occurrences.erase(found);
    }
}

void JobListModel::setTextOfRow(int position, const QString& text) {
    // Positions are 1-based and unchecked here. Counting out before counting in means setting a
    // row to its own text ends with a count of 1, as before.
    countOut(m_rows[position - 1]);
    countIn(text);
    m_rows[position - 1] = text;
    // The mark described the file the row held before, so the new text starts unmarked.
    if (!m_marks.isEmpty()) {
        m_marks[position - 1] = {};
    }
    const QModelIndex changed = index(position - 1, 0);
    emit dataChanged(changed, changed);
}

namespace {

// A mark a glance can read: a tick, a warning, a cross, a stop sign.
QIcon OutcomeIcon(JobListModel::Outcome outcome) {
    // Without a QApplication there is no widget style to draw icons from, so every outcome shows
    // no icon.
    const auto* application = qobject_cast<QApplication*>(QCoreApplication::instance());
    if (!application) {
        return {};
    }
    QStyle* style = QApplication::style();
    switch (outcome) {
        case JobListModel::Outcome::Converted:
            return style->standardIcon(QStyle::SP_DialogApplyButton);
        case JobListModel::Outcome::ConvertedWithWarnings:
            return style->standardIcon(QStyle::SP_MessageBoxWarning);
        case JobListModel::Outcome::NotConverted:
            return style->standardIcon(QStyle::SP_MessageBoxCritical);
        case JobListModel::Outcome::NotStarted:
            return style->standardIcon(QStyle::SP_MediaStop);
        case JobListModel::Outcome::None:
            break;
    }
    return {};
}

// The system ends a path at its first NUL, so such a text would name another file (and the
// converter would write beside it). Every way into the list passes here.
bool NamesAFile(const QString& path) {
    return !path.contains(QChar(0));
}

}  // namespace

void JobListModel::append(const QString& path) {
    if (!NamesAFile(path)) {
        return;
    }
    // The new row's index is the old count; marks grow with the rows only once some row has been
    // marked.
    beginInsertRows({}, count(), count());
    countIn(path);
    m_rows.append(path);
    if (!m_marks.isEmpty()) {
        m_marks.append(Mark{});
    }
    endInsertRows();
}

void JobListModel::append(const QStringList& paths) {
    // Paths are filtered first so the announced range matches what is added: three paths, one
    // holding NUL, announce only two new rows.
    QStringList accepted;
    accepted.reserve(paths.size());
    for (const QString& path : paths) {
        if (NamesAFile(path)) {
            accepted.append(path);
        }
    }
    if (accepted.isEmpty()) {
        return;
    }
    beginInsertRows({}, count(), count() + int(accepted.size()) - 1);
    for (const QString& path : std::as_const(accepted)) {
        countIn(path);
    }
    m_rows.append(accepted);
    if (!m_marks.isEmpty()) {
        // count() already includes the new rows, so resize adds one unmarked entry for each of
        // them.
        m_marks.resize(count());
    }
    endInsertRows();
}

bool JobListModel::ListContains(const QString& path) const {
    return m_occurrences.contains(path);
}

void JobListModel::removeRow(int position) {
    // Callers pass a 1-based position that exists; the mark at that index goes with the row so
    // later marks stay aligned.
    beginRemoveRows({}, position - 1, position - 1);
    countOut(m_rows[position - 1]);
    m_rows.removeAt(position - 1);
    if (!m_marks.isEmpty()) {
        m_marks.removeAt(position - 1);
    }
    endRemoveRows();
}

void JobListModel::clear() {
    beginResetModel();
    m_rows.clear();
    m_marks.clear();
    m_occurrences.clear();
    endResetModel();
}

int JobListModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : count();
}

int JobListModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() || !m_hasColumn ? 0 : 1;
}

QVariant JobListModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= count()) {
        return {};
    }
    if (role == Qt::DisplayRole) {
        return m_rows.at(index.row());
    }
    // Before any mark exists every row reads as unmarked, and an unmarked row gives no icon and no
    // tool tip.
    const Mark mark = m_marks.isEmpty() ? Mark{} : m_marks.at(index.row());
    if (mark.outcome == Outcome::None) {
        return {};
    }
    switch (role) {
        case Qt::DecorationRole:
            return OutcomeIcon(mark.outcome);
        case Qt::ToolTipRole:
        case Qt::AccessibleDescriptionRole:
            return mark.words;
        default:
            return {};
    }
}

void JobListModel::markRow(int position, Outcome outcome, const QString& words) {
    if (position < 1 || position > count()) {
        return;
    }
    if (m_marks.isEmpty()) {
        // The first mark creates one entry per existing row; the others stay at Outcome::None.
        m_marks.resize(count());
    }
    m_marks[position - 1] = {outcome, words};
    const QModelIndex changed = index(position - 1, 0);
    emit dataChanged(changed, changed);
}

void JobListModel::clearMarks() {
    if (m_marks.isEmpty()) {
        return;
    }
    m_marks.clear();
    // Any row may have lost its icon, so the whole column is repainted; an empty list has no range
    // to name.
    if (count() > 0) {
        emit dataChanged(index(0, 0), index(count() - 1, 0));
    }
}

JobListModel::Outcome JobListModel::outcomeOfRow(int position) const {
    return m_marks.isEmpty() || position < 1 || position > count()
               ? Outcome::None
               : m_marks.at(position - 1).outcome;
}

QVariant JobListModel::headerData(int section, Qt::Orientation orientation, int role) const {
    // Before addColumn the header shows no caption.
    if (orientation == Qt::Horizontal && section == 0 && role == Qt::DisplayRole && m_hasColumn) {
        return m_columnCaption;
    }
    return {};
}
