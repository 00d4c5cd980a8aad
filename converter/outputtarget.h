#pragma once

#include <sys/stat.h>

#include <string>

#include "reasons.h"

namespace nconvert {

// Where the PDF goes. The output folder is held open for the whole conversion, and the new PDF
// is written into a hidden partial file in it, found through that open folder; the partial
// takes the output's name only when it is complete, so a failed conversion leaves any earlier
// PDF in place and never a partial one. The path is resolved by the system, links and ".."
// alike, never by taking it apart as text.
class OutputTarget {
public:
    explicit OutputTarget(const std::string& outputPath);
    // Removes the partial file unless it was committed.
    ~OutputTarget();
    OutputTarget(const OutputTarget&) = delete;
    OutputTarget& operator=(const OutputTarget&) = delete;

    // Empty while all is well, otherwise why the output cannot be written.
    const Reason& failure() const { return failure_; }

    // Whether the output path already names this file (through a link, say).
    bool Names(const struct stat& file) const;

    // Creates the hidden partial file in the output folder; false (and failure()) if it cannot.
    bool CreatePartial();
    int folderDescriptor() const { return folder_; }
    int partialDescriptor() const { return partial_; }
    const std::string& partialName() const { return partialName_; }

    // Empty when the output folder's path still names the folder held open.
    Reason FolderChange() const;

    // Gives the complete partial file the output's name and makes that last on disk. Returns
    // the reason on failure, when the partial is removed.
    Reason Commit();

private:
    bool OpenFolder();
    // Refuses a name too long for the folder's file system, a folder in its place, or a PDF
    // that cannot be replaced, before anything is converted.
    void CheckName();
    void Discard();

    std::string path_;
    std::string folderPath_;
    std::string name_;
    size_t nameMax_ = 255;
    int folder_ = -1;
    bool folderCanSync_ = false;
    struct stat folderInfo_ {};
    int partial_ = -1;
    std::string partialName_;
    Reason failure_;
};

}  // namespace nconvert
