#pragma once

#include <QAbstractTableModel>
#include <QHash>
#include <QStringList>

// The rows of the job list: one input path each, in conversion order. Positions are 1-based
// in the interface, as the commands count them.
class JobListModel : public QAbstractTableModel {
    Q_OBJECT
public:
    using QAbstractTableModel::QAbstractTableModel;

    // The list shows no column until start-up adds its one captioned column.
    void addColumn(const QString& caption);

    int count() const { return int(m_rows.size()); }
    const QString& textOfRow(int position) const { return m_rows.at(position - 1); }
    void setTextOfRow(int position, const QString& text);
    const QStringList& rows() const { return m_rows; }

    // Adds rows at the end; a path holding NUL names no file and is left out.
    void append(const QString& path);
    void append(const QStringList& paths);
    // True when some row's text equals the path exactly (case and separators included).
    bool ListContains(const QString& path) const;
    void removeRow(int position);
    void clear();

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

    // How a row's file fared in the last run, shown in the row: an icon, and the words in its
    // tool tip and accessible description. Marks stay with their rows when rows are added or
    // removed; a row whose text changes (moved by dragging) loses its mark, and a new run
    // clears them all.
    enum class Outcome { None, Converted, ConvertedWithWarnings, NotConverted, NotStarted };
    void markRow(int position, Outcome outcome, const QString& words);
    void clearMarks();
    Outcome outcomeOfRow(int position) const;

private:
    void countIn(const QString& path) { ++m_occurrences[path]; }
    void countOut(const QString& path);

    struct Mark {
        Outcome outcome = Outcome::None;
        QString words;
    };
    // Empty until a row is marked, so that a list of 100,000 rows without marks costs nothing;
    // then one for each row.
    QList<Mark> m_marks;
    QStringList m_rows;
    // How many rows hold each path, so that the contains test does not walk the list.
    QHash<QString, int> m_occurrences;
    QString m_columnCaption;
    bool m_hasColumn = false;
};
