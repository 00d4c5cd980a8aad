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
    // namesNotText dropped items were left out already because their names are not valid
    // text; one message tells how many were left out in all.
    void OLEDragDrop(const QStringList& droppedPaths, int namesNotText = 0);
    // The local paths dragged data names; namesNotText, when given, receives how many items
    // were left out because their names are not valid text.
    static QStringList DroppedPaths(const QMimeData& data, int* namesNotText = nullptr);
    // The paths that command-line arguments name, as dropped paths: relative ones taken from
    // the current folder, those that are empty or not valid text left out (counted as above).
    static QStringList CommandLinePaths(const QList<QByteArray>& arguments,
                                        int* namesNotText = nullptr);

private:
    // One message for an add that left files out because their names are not valid text.
    void tellNamesNotText(int count);

    JobListModel& m_jobs;
    BusyState& m_busy;
    Desktop& m_desktop;
    QString m_programFolder;
};
