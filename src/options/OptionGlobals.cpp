/*
 * Hands out the single program-wide OptionGlobals, created on first use.
 */
#include "options/OptionGlobals.h"

namespace vz {

OptionGlobals& Options() {
    static OptionGlobals globals;
    return globals;
}

}  // namespace vz
