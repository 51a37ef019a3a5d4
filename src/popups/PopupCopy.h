#pragma once

#include <optional>

#include "core/DataPaths.h"
#include "popups/SiteLists.h"

namespace vz {

// The popup copy of the site lists, which the new-window policy consults, and the popup
// action chosen in the popup options window (index 1 at every start; never stored).
struct PopupCopyState {
    SiteLists lists;
    int popupAction = 1;
    // The lists as the files gave them, kept until the block copy, loaded next from the
    // same two files, takes them over instead of reading the files again.
    std::optional<SiteLists> asRead;
    SiteListPaths readFrom;
};

PopupCopyState& PopupCopy();
void LoadPopupCopy(const DataPaths& paths);
// Writes both list files from the popup copy (an empty list removes its file).
void SavePopupLists(const DataPaths& paths);

}  // namespace vz
