#pragma once

#include <string>

namespace vz {

// The machine's auto-start entry: the value in the Run key of the settings hive, and the
// desktop's own mirror of it, an XDG autostart entry for every session of the machine.
inline constexpr const char* kRunKey = "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Run";
inline constexpr const char* kRunValueName = "vavivizodure";
inline constexpr const char* kDefaultAutostartFile = "/etc/xdg/autostart/vavivizodure.desktop";

// The text of the desktop entry that starts the program at the given full path.
std::string AutostartEntryText(const std::string& programPath);

// Writes the entry atomically (the old entry or the new one, never a torn file), creating
// the folder when it is missing. False when the file could not be written.
bool WriteAutostartEntry(const std::string& desktopFile, const std::string& programPath);
// Removes the entry. True when no entry is left, also when there was none.
bool RemoveAutostartEntry(const std::string& desktopFile);

}  // namespace vz
