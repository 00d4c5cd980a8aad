#include "joblist/joblistcommands.h"

#include <unistd.h>
#include <QFile>
#include <QMimeData>
#include <QSysInfo>
#include <QUrl>
#include <cstdlib>
#include <memory>
#include <optional>

#include "ground/apptitle.h"
#include "ground/busystate.h"
#include "ground/desktop.h"
#include "ground/failure.h"
#include "ground/guard.h"
#include "ground/settings.h"
#include "joblist/folderscan.h"
#include "joblist/joblistmodel.h"
#include "joblist/samples.h"
#include "shell/attributes.h"
#include "shell/fileinfo.h"
#include "shell/folderpicker.h"
#include "shell/pathhelpers.h"

JobListCommands::JobListCommands(JobListModel& jobs, BusyState& busy, Desktop& desktop,
                                 const QString& programFolder)
    : m_jobs(jobs), m_busy(busy), m_desktop(desktop), m_programFolder(programFolder) {}

void JobListCommands::PushButton1_Click() {
    Guard guard(QStringLiteral("Marrowgate2021/08/31.Form1.PushButton1_Click"), m_desktop);
    QStringList picked;
    guard.run(112, [&] {
        picked = m_desktop.pickOpenFiles(
            QStringLiteral("Add File(s) - Hold Ctrl or Shift to select multiple files"),
            QString::fromLatin1(kAddFilesFilter));
    });
    if (guard.test(114, [&] { return picked.isEmpty(); })) {
        return;
    }
    if (guard.test(118, [&] { return picked.size() == 1; })) {
        guard.run(122, [&] { m_jobs.append(picked.constFirst()); });
        return;
    }
    // The dialog gives every file's full path; files typed as full paths may come from
    // several folders, so each keeps its own.
    QStringList rows;
    for (const QString& path : std::as_const(picked)) {
        guard.run(138, [&] { rows << paths::NormalizeBackslashes(path); });
    }
    guard.run(140, [&] { m_jobs.append(rows); });
}

void JobListCommands::PushButton4_Click() {
    Guard guard(QStringLiteral("Marrowgate2021/08/31.Form1.PushButton4_Click"), m_desktop);
    QString extension;
    guard.run(100, [&] {
        extension = m_desktop.askText(
            ApplicationTitle(),
            QStringLiteral(
                "Enter file extension to load:\r\r(* for all files, txt for all txt files, doc "
                "for all doc files, etc.)"),
            settings::ReadSetting(QStringLiteral("Extension"), QStringLiteral("ps")));
    });
    if (guard.test(102, [&] { return extension.isEmpty(); })) {
        return;
    }
    guard.run(104, [&] { settings::WriteSetting(QStringLiteral("Extension"), extension); });
    QString folder;
    guard.run(106, [&] {
        folder = PickFolder(m_desktop, QStringLiteral("Please select folder:"),
                            settings::ReadSetting(QStringLiteral("LastFolder"), QString()));
    });
    if (guard.test(108, [&] { return folder.isEmpty(); })) {
        return;
    }
    guard.run(334, [&] { settings::WriteSetting(QStringLiteral("LastFolder"), folder); });
    std::optional<BusyState::Scope> busy;
    guard.run(114, [&] { busy.emplace(m_busy); });
    const int namesNotText = folderscan::AddFolderTree(folder, QStringLiteral("*.") + extension,
                                                       m_jobs, m_desktop, &guard);
    guard.run(138, [&] { busy.reset(); });
    tellNamesNotText(namesNotText);
}

void JobListCommands::PushButton10_Click() {
    Guard guard(QStringLiteral("Marrowgate2021/08/31.Form1.PushButton10_Click"), m_desktop);
    guard.run(100, [&] { samples::LoadSampleFiles(m_jobs, m_desktop, m_programFolder); });
}

bool JobListCommands::OLEDragOver(const QMimeData& data) {
    // Files whose names are not valid text are taken too, so that the drop can say why they
    // were not added.
    int namesNotText = 0;
    return !DroppedPaths(data, &namesNotText).isEmpty() || namesNotText > 0;
}

namespace {

bool IsThisMachine(const QString& host) {
    return host.isEmpty() || host.compare(QLatin1String("localhost"), Qt::CaseInsensitive) == 0 ||
           host.compare(QSysInfo::machineHostName(), Qt::CaseInsensitive) == 0;
}

// The text of a path given as the system's bytes, or nothing. A name holding NUL, or bytes
// that are not valid text, would name another file once turned into text and back; the latter
// are counted in namesNotText.
std::optional<QString> PathFromNative(const QByteArray& native, int* namesNotText) {
    const QString path = QFile::decodeName(native);
    if (native.isEmpty() || native.contains('\0')) {
        return std::nullopt;
    }
    if (QFile::encodeName(path) != native) {
        if (namesNotText) {
            ++*namesNotText;
        }
        return std::nullopt;
    }
    return path;
}

// The path of the local file a dropped address names, or nothing. A file on another host is
// not local (read as a path it would name some other local file).
std::optional<QString> LocalFilePath(const QUrl& url, int* namesNotText) {
    if (!url.isLocalFile() || !IsThisMachine(url.host())) {
        return std::nullopt;
    }
    return PathFromNative(QByteArray::fromPercentEncoding(url.path(QUrl::FullyEncoded).toLatin1()),
                          namesNotText);
}

// The current folder as the system's bytes; empty when it cannot be told.
QByteArray CurrentFolder() {
    const std::unique_ptr<char, decltype(&std::free)> folder(::get_current_dir_name(), &std::free);
    return folder ? QByteArray(folder.get()) : QByteArray();
}

}  // namespace

QStringList JobListCommands::DroppedPaths(const QMimeData& data, int* namesNotText) {
    QStringList paths;
    if (!data.hasUrls()) {
        return paths;
    }
    for (const QUrl& url : data.urls()) {
        if (const std::optional<QString> path = LocalFilePath(url, namesNotText)) {
            paths << *path;
        }
    }
    return paths;
}

QStringList JobListCommands::CommandLinePaths(const QList<QByteArray>& arguments,
                                              int* namesNotText) {
    QByteArray here = CurrentFolder();
    if (!here.endsWith('/')) {
        here += '/';
    }
    QStringList paths;
    for (const QByteArray& argument : arguments) {
        if (argument.isEmpty()) {
            continue;
        }
        // A relative name is taken from the current folder as the system takes it: ".." after
        // a link leads where the link's target leads, so nothing is shortened here.
        const QByteArray native = argument.startsWith('/') ? argument : here + argument;
        if (const std::optional<QString> path = PathFromNative(native, namesNotText)) {
            paths << *path;
        }
    }
    return paths;
}

void JobListCommands::OLEDragDrop(const QStringList& droppedPaths, int namesNotText) {
    for (const QString& path : droppedPaths) {
        const std::optional<int> bits = attributes::Of(path);
        if (!bits || (*bits & attributes::Directory) == 0) {
            m_jobs.append(path);
            continue;
        }
        try {
            namesNotText +=
                folderscan::AddFolderTree(path, QStringLiteral("*.*"), m_jobs, m_desktop);
        } catch (const Failure&) {
            // A folder that vanished or turned unreadable mid-scan adds what was found so far;
            // the rest of the drop goes on.
        }
    }
    tellNamesNotText(namesNotText);
}

void JobListCommands::tellNamesNotText(int count) {
    if (count <= 0) {
        return;
    }
    m_desktop.showMessage(
        ApplicationTitle(),
        count == 1 ? QStringLiteral("1 file or folder was not added because its name is not valid "
                                    "text (UTF-8). Rename it to add it.")
                   : QStringLiteral("%1 files or folders were not added because their names are "
                                    "not valid text (UTF-8). Rename them to add them.")
                         .arg(count),
        Desktop::Icon::Information);
}
