#pragma once

#include <filesystem>
#include <string>

namespace vz {

// The full paths of the data files, fixed once at start-up; no other code builds them.
// The popup copy and the block copy of the site lists name the same two files.
struct DataPaths {
    std::string appFolder;
    std::string dataFolder;
    // The toolbar and tree images: "<app folder>/images", or the installed program's shared
    // folder (set by start-up).
    std::string imageFolder;
    std::string options;             // wbInitoptions.txt
    std::string popupAllowed;        // allowed.txt
    std::string popupDisallowed;     // disallowed.txt
    std::string blockAllowed;        // allowed.txt
    std::string blockDisallowed;     // disallowed.txt
    std::string favorites;           // Fav.txt
    std::string addressHistory;      // urladd.txt (kept, never read or written)
    std::string findKeywords;        // findkeywords.txt
    std::string downloadFolder;      // dldir.txt (kept, never read or written)
    std::string downloadList;        // dldata.txt
    std::string downloadLastRename;  // dllastrename.txt
};

DataPaths MakeDataPaths(const std::filesystem::path& appFolder);

// Creates "<app folder>/data" when it is missing. Only that one level is created, and a
// failure is not reported: every later read then finds no file and every save fails in
// the part that owns the file.
void EnsureDataFolder(const std::filesystem::path& appFolder);

// The program-wide paths, set by start-up.
const DataPaths& Paths();
void SetPaths(DataPaths paths);

}  // namespace vz
