#pragma once

#include <filesystem>
#include <string>

namespace vz {

// The texts of the about box.
std::string AboutCaption(const std::string& title);
// "Version " + major.minor.revision; a version given with fewer parts gets zeros, one with
// more keeps its first three.
std::string AboutVersionText(const std::string& version);
std::string AboutDescription();

// The credits: the whole of "credits.txt" in the application folder, as text. A missing
// file is made empty. A folder where the file can be neither read nor made (an installed,
// read-only kiosk) gives an empty text.
std::string ReadCredits(const std::filesystem::path& appFolder);

}  // namespace vz
