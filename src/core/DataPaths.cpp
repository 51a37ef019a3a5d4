/*
 * Builds the full paths of the data files from the application folder and keeps one program-wide
 * copy of them. Start-up stores it with SetPaths, and the rest of the program reads it through
 * Paths.
 */
#include "core/DataPaths.h"

#include <system_error>

namespace vz {

DataPaths MakeDataPaths(const std::filesystem::path& appFolder) {
    const std::filesystem::path data = appFolder / "data";
    auto file = [&](const char* name) { return (data / name).string(); };
    DataPaths p;
    p.appFolder = appFolder.string();
    p.dataFolder = data.string();
    // Always "<app folder>/images" here; the installed program's image folder has to be put in
    // afterwards.
    p.imageFolder = (appFolder / "images").string();
    p.options = file("wbInitoptions.txt");
    p.popupAllowed = file("allowed.txt");
    p.popupDisallowed = file("disallowed.txt");
    p.blockAllowed = file("allowed.txt");
    p.blockDisallowed = file("disallowed.txt");
    p.favorites = file("Fav.txt");
    p.addressHistory = file("urladd.txt");
    p.findKeywords = file("findkeywords.txt");
    p.downloadFolder = file("dldir.txt");
    p.downloadList = file("dldata.txt");
    p.downloadLastRename = file("dllastrename.txt");
    return p;
}

void EnsureDataFolder(const std::filesystem::path& appFolder) {
    std::error_code ec;
    const std::filesystem::path data = appFolder / "data";
    if (!std::filesystem::is_directory(data, ec)) {
        std::filesystem::create_directory(data, ec);
    }
}

namespace {

DataPaths& SharedPaths() {
    // Holds empty strings until SetPaths is called, so a read through Paths before start-up sets
    // it finds no paths.
    static DataPaths paths;
    return paths;
}

}  // namespace

const DataPaths& Paths() {
    return SharedPaths();
}

void SetPaths(DataPaths paths) {
    SharedPaths() = std::move(paths);
}

}  // namespace vz
