#pragma once

#include <QHash>
#include <QString>

// Names the file a PDF path leads to, so that two paths that write one file compare equal: a
// linked folder, "a/../b", and on a disk that ignores case (FAT, exFAT, a case-folding folder)
// names that differ only in case. The key is the real path of the folder and the name, folded
// to one case where the folder ignores it. Each folder is asked once; keys stay valid for one
// conversion run.
class OutputKeys {
public:
    QString keyOf(const QString& output);

private:
    struct Folder {
        // Empty when the folder cannot be resolved (then the path itself is the key).
        QString realPath;
        bool ignoresCase = false;
    };
    const Folder& folderOf(const QString& folderPath);

    QHash<QString, Folder> m_folders;
};

// Whether the folder's file system treats names that differ only in case as one name: asked
// of the file system where it says so, else found out from a name in the folder (one made for
// the purpose, and removed, when the folder holds none with letters).
bool FolderIgnoresCase(const QString& folder);
