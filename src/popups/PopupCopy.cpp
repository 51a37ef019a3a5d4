#include "popups/PopupCopy.h"

namespace vz {

PopupCopyState& PopupCopy() {
    static PopupCopyState state;
    return state;
}

void LoadPopupCopy(const DataPaths& paths) {
    PopupCopyState& state = PopupCopy();
    state.lists = LoadSiteLists({paths.popupAllowed, paths.popupDisallowed});
    // Every new window looks its site up in this copy, so the index is made now rather
    // than at the first popup.
    state.lists.allowed.PrepareLookup();
    state.lists.disallowed.PrepareLookup();
    state.popupAction = 1;
}

void SavePopupLists(const DataPaths& paths) {
    SaveSiteLists(PopupCopy().lists, {paths.popupAllowed, paths.popupDisallowed});
}

}  // namespace vz
