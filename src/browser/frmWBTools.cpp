#include "browser/frmWB.h"

namespace vz {

void frmWB::ConnectToolCommands() {}

}  // namespace vz
