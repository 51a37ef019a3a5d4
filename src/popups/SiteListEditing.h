#pragma once

#include <string>
#include <vector>

#include "popups/SiteLists.h"

namespace vz {

// The editing operations of the popup and block list windows, kept apart from the widgets
// so that they can be checked without a display. Positions are those of the list as shown,
// counted from 0; selections may come in any order.

// Appends text unless the list already holds an entry equal to it as a whole, ignoring
// letter case (the popup lookup's comparison). Returns whether it was appended. An empty
// text is never appended: an empty keyword would match every address.
bool AddEntry(SiteList& list, const std::string& text);

// Removes the selected entries, walking from the last to the first so that the positions
// of the entries still to be removed do not move. Positions outside the list are ignored.
void RemoveSelected(SiteList& list, const std::vector<int>& selected);

// Appends the selected entries of one list to the other in list order, each unless the
// other list already holds it (as AddEntry). The source list is not changed.
void CopySelected(const SiteList& from, const std::vector<int>& selected, SiteList& to);

// The text a drag between the lists carries: the selected positions in increasing order,
// in decimal, joined with "|" (the first and fourth entries give "0|3"). Empty when
// nothing is selected.
std::string DragText(const std::vector<int>& selected);

// Takes a dragged text on the target list. Each "|"-separated part names a position in
// the other list (the list the drag came from); that entry is appended to the target as
// AddEntry does. An empty text carries nothing. A part that is not a position ends the
// drop there with error 13 (not a decimal number) or 9 (no such position); the entries
// before it stay added, and the window's error handler reports the error.
void DropText(const std::string& text, const SiteList& other, SiteList& target);

}  // namespace vz
