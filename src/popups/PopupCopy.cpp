#include "popups/PopupCopy.h"

namespace vz {

PopupCopyState& PopupCopy() {
    static PopupCopyState state;
    return state;
}

void LoadPopupCopy(const DataPaths& paths) {
    PopupCopyState& state = PopupCopy();
    state.readFrom = {paths.popupAllowed, paths.popupDisallowed};
    state.lists = LoadSiteLists(state.readFrom);
    // A copy shares the entries, so this costs nothing until one of the two changes. The
    // lookup index is made at the first new window, not during the start-up.
    state.asRead = state.lists;
    state.popupAction = 1;
}

void SavePopupLists(const DataPaths& paths) {
    SaveSiteLists(PopupCopy().lists, {paths.popupAllowed, paths.popupDisallowed});
}

}  // namespace vz
