#pragma once

#include <string>
#include <vector>

namespace vz {

// The keywords searched for so far, kept in "findkeywords.txt" (one keyword per CR LF
// line) and offered in every keyword box of the program: the find dialog's, the favorites
// window's and the document information window's.

// The keywords of the file, in file order, empty pieces included. A missing or unreadable
// file gives none.
std::vector<std::string> ReadFindKeywords(const std::string& path);

// The keyword as the file keeps it: a line break inside it would split it into two
// keywords at the next reading, so CR and LF become spaces.
std::string FindKeywordForFile(const std::string& keyword);

// Appends the keyword unless the file's text already holds it anywhere, compared without
// regard to letter case. The file is replaced whole and atomically, so a crash leaves the
// old list or the new one; a file that exists but cannot be read is left alone. Returns
// true when the keyword was appended.
bool AppendFindKeyword(const std::string& path, const std::string& keyword);

// A window's keyword box, as the shared list reaches it.
class FindKeywordBox {
  public:
    virtual ~FindKeywordBox() = default;
    // Replaces the box's list.
    virtual void SetKeywords(const std::vector<std::string>& keywords) = 0;
    virtual void AddKeyword(const std::string& keyword) = 0;
};

// A window registers its box while it exists.
void RegisterFindKeywordBox(FindKeywordBox* box);
void UnregisterFindKeywordBox(FindKeywordBox* box);

// Fills every registered box with the keywords of the program's keyword file.
void LoadFindCombos();
// Forgets every keyword: the keyword file goes and every registered box is emptied.
void ClearFindKeywords();
// Remembers a keyword that is about to be searched for: a new one goes to the end of the
// keyword file and into every registered box; nothing is removed or reordered.
void AddToFindCombos(const std::string& keyword);

}  // namespace vz
