#include "popups/BlockCopy.h"

#include "core/CRegSettings.h"
#include "kiosk/Timers.h"

namespace vz {

BlockCopyState& BlockCopy() {
    static BlockCopyState state;
    return state;
}

void LoadBlockCopy(const DataPaths& paths) {
    BlockCopyState& state = BlockCopy();
    state.lists = LoadSiteLists({paths.blockAllowed, paths.blockDisallowed});
    state.mode = UrlBlockModeFromSetting(Settings().GetRunSetting(kSettingsKey, "URL_BLOCK", "1"));
}

}  // namespace vz
