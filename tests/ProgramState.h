#pragma once

#include "TempDir.h"
#include "browser/AppForms.h"
#include "core/CRegSettings.h"
#include "core/DataPaths.h"
#include "options/OptionGlobals.h"
#include "popups/BlockCopy.h"
#include "popups/PopupCopy.h"

namespace vz::test {

// The program-wide state a window test starts from, as a fresh installation has it: a
// hive and a data folder of its own in a temporary folder, default options, empty site
// lists and no registered windows. Everything is put back when the object goes.
class ScopedProgramState {
  public:
    ScopedProgramState() {
        SetSettingsHiveFile(dir_ / "hklm.sqlite");
        EnsureDataFolder(dir_.Path());
        SetPaths(MakeDataPaths(dir_.Path()));
        Reset();
    }
    ~ScopedProgramState() {
        Reset();
        SetSettingsHiveFile("hklm.sqlite");
    }
    ScopedProgramState(const ScopedProgramState&) = delete;
    ScopedProgramState& operator=(const ScopedProgramState&) = delete;

    const TempDir& Dir() const { return dir_; }

  private:
    static void Reset() {
        AppForms() = AppFormsRegistry{};
        Options() = OptionGlobals{};
        BlockCopy() = BlockCopyState{};
        PopupCopy() = PopupCopyState{};
    }

    TempDir dir_;
};

}  // namespace vz::test
