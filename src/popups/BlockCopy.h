#pragma once

#include "core/DataPaths.h"
#include "popups/SiteLists.h"

namespace vz {

// The block copy of the site lists and the URL block mode, which the navigation check
// reads. Loaded at start-up from the two list files and "URL_BLOCK"; the block-list
// editor owns and replaces it.
struct BlockCopyState {
    SiteLists lists;
    UrlBlockMode mode = UrlBlockMode::BlockListed;
};

BlockCopyState& BlockCopy();
void LoadBlockCopy(const DataPaths& paths);

}  // namespace vz
