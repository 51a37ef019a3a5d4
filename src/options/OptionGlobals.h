#pragma once

#include <cstdint>

namespace vz {

// The option globals the browser windows read. The options dialog computes them from its
// controls; until it has, they hold the defaults of its controls.
struct OptionGlobals {
    std::uint32_t uiFlags = 0x40084;
    std::uint32_t downloadFlags = 0x70;
    long contextMenuMode = 0;
    bool silent = true;
    bool htmlMessages = true;      // "Display HTML Messages"
    bool navigationErrors = true;  // "Display Navigation Errors"
};

OptionGlobals& Options();

}  // namespace vz
