#include "popups/BlockCopy.h"

#include "core/CRegSettings.h"
#include "kiosk/Timers.h"
#include "popups/PopupCopy.h"

namespace vz {

BlockCopyState& BlockCopy() {
    static BlockCopyState state;
    return state;
}

void LoadBlockCopy(const DataPaths& paths) {
    BlockCopyState& state = BlockCopy();
    // Both copies start from the same two files, read one after the other at start-up: the
    // block copy takes the popup copy's reading, whose entries the two then share until
    // either changes, rather than holding every entry twice.
    const SiteListPaths files{paths.blockAllowed, paths.blockDisallowed};
    PopupCopyState& popups = PopupCopy();
    if (popups.asRead && popups.readFrom.allowed == files.allowed &&
        popups.readFrom.disallowed == files.disallowed) {
        state.lists = std::move(*popups.asRead);
    } else {
        state.lists = LoadSiteLists(files);
    }
    popups.asRead.reset();
    state.mode = UrlBlockModeFromSetting(Settings().GetRunSetting(kSettingsKey, "URL_BLOCK", "1"));
    // The automaton of a long list is built on a worker thread, so the start-up does not
    // wait for it; the start URL is never checked, and a check before the automaton is
    // ready walks the list instead.
    KeywordListOf(state.lists, state.mode).PrepareKeywordTest();
}

}  // namespace vz
