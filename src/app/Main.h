#pragma once

#include <filesystem>

namespace vz {

// The program's start: prepares the toolkit, the data folder and the data-file paths,
// loads the windows in their fixed order and shows the main window. Returns the process
// exit status.
// programPath is the program's own file, which auto-start registers.
int Main(const std::filesystem::path& appFolder, const std::filesystem::path& programPath);

}  // namespace vz
