#pragma once

#include <string>
#include <vector>

namespace vz {

// The path with the path separator appended unless it ends with one already.
std::string AddBackslash(const std::string& path);

// True when the path names an existing folder (a link to one counts).
bool FolderExists(const std::string& path);

// Creates the folder named by the path: one level only, missing parents are not created.
// True when it was created.
bool CreateFolder(const std::string& path);

// True when path is folder itself or lies below it, compared by whole path components
// ("/home/kiosk2" is not below "/home/kiosk"). Both are absolute paths without "." or ".."
// parts and without links (resolved paths).
bool IsPathWithin(const std::string& path, const std::string& folder);

// Whether visitors' files may be written into the folder: never into the application
// folder itself (the program and, by default, its settings hive) nor into its data folder
// or below (the kiosk's own data files), whatever the download folder was set to. All
// three are resolved paths; an empty folder may not.
bool MayReceiveVisitorFiles(const std::string& folder, const std::string& appFolder,
                            const std::string& dataFolder);

// Where the administrator's folder picker may go. All paths are resolved (absolute, no
// links, no "." or ".." parts).
struct FolderPickerRules {
    std::vector<std::string> roots;         // the folders offered, with what lies below them
    std::vector<std::string> unselectable;  // shown so that one can go below them, never chosen
    std::vector<std::string> excluded;      // never shown, nor anything below them
};

enum class FolderOffer {
    kNotListed,   // the picker does not show the folder
    kListedOnly,  // shown, but it cannot be chosen
    kChoosable,
};

// How the picker offers a folder found under the name in a listed folder, whose resolved
// path (links followed) is resolvedPath. Hidden folders (a name beginning with ".") are not
// listed, nor is anything that resolves to a place outside every root, so a link never
// leads the picker out of its roots.
FolderOffer OfferFolder(const FolderPickerRules& rules, const std::string& name,
                        const std::string& resolvedPath);

}  // namespace vz
