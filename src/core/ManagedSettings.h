#pragma once

#include <filesystem>
#include <ostream>
#include <string>
#include <vector>

#include "core/Hive.h"

namespace vz {

// Settings that a fleet of kiosks gets from the system rather than from each kiosk's own
// hive: .reg files in a system folder, applied at every start of the kiosk, so that the
// values they name win over whatever was changed locally since the last start.

inline constexpr const char* kDefaultManagedFolder = "/etc/vavivizodure/managed";

struct ManagedImportResult {
    // The files applied, in the order they were applied.
    std::vector<std::filesystem::path> applied;
    // The files found but not applied: refused by the checks below or by the import.
    std::vector<std::filesystem::path> skipped;
};

// Imports every regular file of the folder whose name ends in ".reg" (hidden files left
// out) into the hive, in byte order of the names, each file whole or not at all. One line
// per file goes to log, prefixed with "vavivizodure: ".
//
// Whoever may write these files owns the kiosk's configuration, password included. So the
// folder must be a real folder (not a link), owned by root or by the user the kiosk runs
// as, and not writable by group or others; the folders above it must be owned the same
// way and either not writable by group or others or sticky (as /tmp is, where nobody can
// replace an entry of someone else). Each file must be a regular file, not a link, owned
// and protected the same way. Anything that fails these checks is named in the log and
// left alone; a file the import refuses is skipped whole. Nothing here ever stops the
// kiosk from starting.
//
// A folder that does not exist is silent: most kiosks are not managed. A damaged hive is
// never written, so then no file is applied and the log says why.
ManagedImportResult ImportManagedSettings(Hive& hive, const std::filesystem::path& folder,
                                          std::ostream& log);

}  // namespace vz
