#include "popups/PopupCopy.h"

namespace vz {

PopupCopyState& PopupCopy() {
    static PopupCopyState state;
    return state;
}

void LoadPopupCopy(const DataPaths& paths) {
    PopupCopyState& state = PopupCopy();
    state.lists = LoadSiteLists({paths.popupAllowed, paths.popupDisallowed});
    state.popupAction = 1;
}

void SavePopupLists(const DataPaths& paths) {
    SaveSiteLists(PopupCopy().lists, {paths.popupAllowed, paths.popupDisallowed});
}

}  // namespace vz
