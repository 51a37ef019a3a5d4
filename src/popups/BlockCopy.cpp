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
    // The automaton of a long list is built on a worker thread, so the start-up does not
    // wait for it; the start URL is never checked, and a check before the automaton is
    // ready walks the list instead.
    KeywordListOf(state.lists, state.mode).PrepareKeywordTest();
}

}  // namespace vz
