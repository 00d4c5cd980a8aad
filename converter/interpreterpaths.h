#pragma once

#include <iterator>
#include <optional>
#include <string>

namespace nconvert {

// With -dSAFER the interpreter reads and writes only where it was allowed to: the folders of
// its own resources and fonts, the temporary folder named in TMPDIR when it started, and the
// output file. A started interpreter that is copied for each conversion has its temporary
// folder moved to the conversion's own, and the conversion's output allowed, before any
// document runs in it.

// The variables that name the temporary folder; all of them are set alike.
inline constexpr const char* kTemporaryFolderVariables[] = {"TMPDIR", "TEMP", "TMP"};

// The temporary folder the interpreter uses from now on (TMPDIR); empty when none is named.
std::string CurrentTemporaryFolder();

// Names folder as the temporary folder (TMPDIR, TEMP and TMP) while it lives, so that the
// interpreter started meanwhile allows that folder, spelt as MoveTemporaryFolder spells it;
// the earlier values come back after.
class TemporaryFolderNamed {
public:
    explicit TemporaryFolderNamed(const std::string& folder);
    ~TemporaryFolderNamed();
    TemporaryFolderNamed(const TemporaryFolderNamed&) = delete;
    TemporaryFolderNamed& operator=(const TemporaryFolderNamed&) = delete;

private:
    std::optional<std::string> earlier_[std::size(kTemporaryFolderVariables)];
};

// Takes from the interpreter every right it had in the folder from (its temporary folder at
// start-up) and gives it the same in the folder to. Nothing when both are the same.
void MoveTemporaryFolder(void* instance, const std::string& from, const std::string& to);

// Lets the interpreter write and replace the file of that name, as naming it as the output
// file on the command line would.
void PermitOutputFile(void* instance, const std::string& name);

}  // namespace nconvert
