#include "browser/frmWB.h"

namespace vz {

void frmWB::ConnectFindCommands() {}

void frmWB::ShowFindText() {}

void frmWB::DisplayActiveDocInfo() {}

}  // namespace vz
