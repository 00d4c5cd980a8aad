#include "joblist/joblistmodel.h"

void JobListModel::addColumn(const QString& caption) {
    beginInsertColumns({}, 0, 0);
    m_columnCaption = caption;
    m_hasColumn = true;
    endInsertColumns();
}

void JobListModel::countOut(const QString& path) {
    const auto found = m_occurrences.find(path);
    if (found != m_occurrences.end() && --found.value() == 0) {
        m_occurrences.erase(found);
    }
}

void JobListModel::setTextOfRow(int position, const QString& text) {
    countOut(m_rows[position - 1]);
    countIn(text);
    m_rows[position - 1] = text;
    const QModelIndex changed = index(position - 1, 0);
    emit dataChanged(changed, changed, {Qt::DisplayRole});
}

namespace {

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
    beginInsertRows({}, count(), count());
    countIn(path);
    m_rows.append(path);
    endInsertRows();
}

void JobListModel::append(const QStringList& paths) {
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
    endInsertRows();
}

bool JobListModel::ListContains(const QString& path) const {
    return m_occurrences.contains(path);
}

void JobListModel::removeRow(int position) {
    beginRemoveRows({}, position - 1, position - 1);
    countOut(m_rows[position - 1]);
    m_rows.removeAt(position - 1);
    endRemoveRows();
}

void JobListModel::clear() {
    beginResetModel();
    m_rows.clear();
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
    if (role != Qt::DisplayRole || !index.isValid() || index.row() >= count()) {
        return {};
    }
    return m_rows.at(index.row());
}

QVariant JobListModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation == Qt::Horizontal && section == 0 && role == Qt::DisplayRole && m_hasColumn) {
        return m_columnCaption;
    }
    return {};
}
