#include "browser/frmWB.h"

namespace vz {

void frmWB::ConnectPageCommands() {}

}  // namespace vz
