#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

class BusyState;
class Desktop;
class JobListModel;
class QMimeData;

// The open-file dialog's choices of file type; PostScript files are shown first.
inline constexpr char kAddFilesFilter[] =
    "PS Files (*.ps);;EPS Files (*.eps);;PostScript Files (*.ps *.eps);;All Files (*)";

// The commands that fill the job list: the open-file dialog, a folder tree by extension,
// dropped files and folders, and the bundled samples.
class JobListCommands {
public:
    JobListCommands(JobListModel& jobs, BusyState& busy, Desktop& desktop,
                    const QString& programFolder);

    void setProgramFolder(const QString& folder) { m_programFolder = folder; }

    // "Add PS File(s)".
    void PushButton1_Click();
    // "Add All PS File(s) In Folder".
    void PushButton4_Click();
    // "Load Sample/Example Files".
    void PushButton10_Click();

    // Whether dragged data can be dropped: it must name local files or folders.
    static bool OLEDragOver(const QMimeData& data);
    // The dropped paths, in order: files as given, folders with every file of their tree.
    void OLEDragDrop(const QStringList& droppedPaths);
    static QStringList DroppedPaths(const QMimeData& data);
    // The paths that command-line arguments name, as dropped paths: relative ones taken from
    // the current folder, those that are empty or not valid text left out.
    static QStringList CommandLinePaths(const QList<QByteArray>& arguments);

private:
    JobListModel& m_jobs;
    BusyState& m_busy;
    Desktop& m_desktop;
    QString m_programFolder;
};
