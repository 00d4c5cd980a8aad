#pragma once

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
    // Once it is full, its last item says that more were left out.
    std::vector<std::string> items_;
};

// Whether the line is one of the interpreter's notes on its progress ("Loading ... font"),
// which say nothing about why a conversion failed.
bool IsInterpreterNote(const std::string& line);

// "the file says it has 3 pages but 1 was converted".
std::string PageCountWarning(int statedPages, int convertedPages);

}  // namespace nconvert
