#include "favorites/FavoritesStore.h"

#include <algorithm>
#include <system_error>
#include <vector>

#include "core/TextFiles.h"

// The import of a folder of Internet shortcut files into the favorites.

namespace vz {

namespace fs = std::filesystem;

namespace {

bool HasPrefixIgnoringCase(std::string_view text, std::string_view lowerPrefix) {
    if (text.size() < lowerPrefix.size()) {
        return false;
    }
    for (std::size_t i = 0; i < lowerPrefix.size(); ++i) {
        const char c = text[i];
        const char lower = (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
        if (lower != lowerPrefix[i]) {
            return false;
        }
    }
    return true;
}

}  // namespace

std::string ShortcutUrl(const std::string& fileText) {
    std::string_view rest = fileText;
    // Shortcut files come with CR LF; one written on this system may have bare LF ends,
    // which read the same here because the CR is taken off each line.
    for (;;) {
        const std::size_t end = rest.find('\n');
        std::string_view line = rest.substr(0, end);
        if (!line.empty() && line.back() == '\r') {
            line.remove_suffix(1);
        }
        if (HasPrefixIgnoringCase(line, "url=")) {
            return std::string(line.substr(4));
        }
        if (end == std::string_view::npos) {
            return {};
        }
        rest.remove_prefix(end + 1);
    }
}

std::string ShortcutCaption(const std::string& fileName) {
    const std::size_t dot = fileName.find('.');
    return dot == std::string::npos ? std::string() : fileName.substr(0, dot);
}

// ---- Import -----------------------------------------------------------------------------

long FavoritesStore::ImportIEFavoritesFromPath(const std::string& path, FavNode* parent) {
    if (path.empty() || parent == nullptr || !parent->IsContainer()) {
        return 0;
    }
    return ImportFolder(fs::path(path), parent);
}

long FavoritesStore::ImportFolder(const fs::path& folder, FavNode* parent) {
    std::error_code ec;
    fs::directory_iterator it(folder, ec);
    if (ec) {
        return 0;
    }
    std::vector<fs::directory_entry> entries;
    for (; it != fs::directory_iterator(); it.increment(ec)) {
        if (ec) {
            break;
        }
        entries.push_back(*it);
    }
    // The file system's own order differs between file systems and runs; name order gives
    // every import of the same folder the same tree.
    std::sort(entries.begin(), entries.end(),
              [](const fs::directory_entry& a, const fs::directory_entry& b) {
                  return a.path().filename() < b.path().filename();
              });

    long count = 0;
    for (const fs::directory_entry& entry : entries) {
        const std::string name = entry.path().filename().string();
        // A link to a folder is not followed: one that points back up would never end.
        if (!entry.is_symlink(ec) && entry.is_directory(ec)) {
            if (FavNode* sub = AddFavFolder(parent, name, name, false, kStateUnchecked)) {
                count += ImportFolder(entry.path(), sub);
            }
            continue;
        }
        // Only ordinary files of a shortcut's size are read: a device or a pipe could block
        // the window for good, and a huge file is no shortcut.
        if (!entry.is_regular_file(ec) || entry.file_size(ec) > kMaxShortcutFileBytes || ec) {
            continue;
        }
        const std::string url = ShortcutUrl(ReadTextFile(entry.path().string()));
        if (!url.empty() &&
            AddFavFav(parent, ShortcutCaption(name), url, false, kStateUnchecked) != nullptr) {
            ++count;
        }
    }
    return count;
}

}  // namespace vz
