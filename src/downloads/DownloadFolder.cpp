/*
 * Path tests for the download folder and the administrator's folder picker. Every containment test
 * appends the separator before comparing prefixes, so folders match by whole path components. The
 * tests are plain string work and rely on callers passing resolved paths; only FolderExists and
 * CreateFolder touch the file system.
 */
#include "downloads/DownloadFolder.h"

#include <sys/stat.h>

#include <algorithm>
#include <filesystem>

namespace vz {

std::string AddBackslash(const std::string& path) {
    // An empty path yields "/", which is why each caller below rejects empty paths first.
    if (!path.empty() && path.back() == '/') {
        return path;
    }
    return path + '/';
}

bool FolderExists(const std::string& path) {
    if (path.empty()) {
        return false;
    }
    std::error_code ec;
    // The error_code overload makes a missing or unreadable path answer false instead of throwing;
    // is_directory follows links.
    return std::filesystem::is_directory(AddBackslash(path), ec);
}

bool CreateFolder(const std::string& path) {
    if (path.empty()) {
        return false;
    }
    // mkdir makes exactly one level; the folder is the visitor's, so others may not look in.
    return ::mkdir(AddBackslash(path).c_str(), 0700) == 0;
}

bool IsPathWithin(const std::string& path, const std::string& folder) {
    if (path.empty() || folder.empty()) {
        return false;
    }
    const std::string base = AddBackslash(folder);
    // With folder "/home/kiosk", base is "/home/kiosk/". Then "/home/kiosk/" matches by the second
    // test, "/home/kiosk/a" by the prefix test, and "/home/kiosk2" by none.
    return path == folder || AddBackslash(path) == base || path.rfind(base, 0) == 0;
}

bool MayReceiveVisitorFiles(const std::string& folder, const std::string& appFolder,
                            const std::string& dataFolder) {
    if (folder.empty()) {
        return false;
    }
    // An empty appFolder never matches, which leaves only the data-folder test.
    const bool isAppFolder = !appFolder.empty() && AddBackslash(folder) == AddBackslash(appFolder);
    return !isAppFolder && !IsPathWithin(folder, dataFolder);
}

FolderOffer OfferFolder(const FolderPickerRules& rules, const std::string& name,
                        const std::string& resolvedPath) {
    auto within = [&resolvedPath](const std::vector<std::string>& folders) {
        return std::any_of(folders.begin(), folders.end(), [&](const std::string& folder) {
            return IsPathWithin(resolvedPath, folder);
        });
    };
    if (name.empty() || name[0] == '.' || resolvedPath.empty() || resolvedPath[0] != '/' ||
        !within(rules.roots) || within(rules.excluded)) {
        return FolderOffer::kNotListed;
    }
    const bool unselectable = std::any_of(
        rules.unselectable.begin(), rules.unselectable.end(), [&](const std::string& folder) {
            return AddBackslash(folder) == AddBackslash(resolvedPath);
        });
    return unselectable ? FolderOffer::kListedOnly : FolderOffer::kChoosable;
}

}  // namespace vz
