#pragma once

#include <set>
#include <string>
#include <vector>

namespace nconvert {

// The warnings of one conversion, in the order they first arose, each told once. The
// interpreter runs the document's own program, which may print without end, so the list keeps
// only the first few and says that more were left out.
class WarningList {
public:
    void Add(const std::string& warning);
    // Adds the warning the interpreter's printed line stands for, if it stands for one.
    void AddFromInterpreterLine(const std::string& line);
    const std::vector<std::string>& items() const { return items_; }

private:
    std::vector<std::string> items_;
    std::set<std::string> seen_;
    bool truncated_ = false;
};

// In plain words, the warning a printed line of the interpreter stands for; empty for its
// progress notes, errors and whatever the document itself printed.
std::string WarningFromInterpreterLine(const std::string& line);

// Whether the line is one of the interpreter's notes on its progress ("Loading ... font"),
// which say nothing about why a conversion failed.
bool IsInterpreterNote(const std::string& line);

// "the file says it has 3 pages but 1 was converted".
std::string PageCountWarning(int statedPages, int convertedPages);

}  // namespace nconvert
