#include "tools/FindKeywords.h"

#include <fcntl.h>
#include <glib.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <memory>
#include <optional>

#include "core/DataPaths.h"
#include "core/TextCodec.h"
#include "core/TextFiles.h"
#include "core/modMain.h"

namespace vz {

namespace {

constexpr const char* kModule = "modMain";
constexpr std::string_view kLineBreak = "\r\n";

std::vector<FindKeywordBox*>& Boxes() {
    static std::vector<FindKeywordBox*> boxes;
    return boxes;
}

// The file's bytes: empty for a missing file, nothing for one that exists but cannot be
// read, which must then not be replaced.
std::optional<std::string> ReadBytes(const std::string& path) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        if (errno == ENOENT) {
            return std::string();
        }
        return std::nullopt;
    }
    std::string bytes;
    char buffer[65536];
    bool failed = false;
    for (;;) {
        const ssize_t count = ::read(fd, buffer, sizeof buffer);
        if (count < 0) {
            if (errno == EINTR) {
                continue;
            }
            failed = true;
            break;
        }
        if (count == 0) {
            break;
        }
        bytes.append(buffer, static_cast<std::size_t>(count));
    }
    ::close(fd);
    if (failed) {
        return std::nullopt;
    }
    return bytes;
}

struct GFreeDeleter {
    void operator()(gchar* p) const { g_free(p); }
};

std::string CaseFolded(const std::string& text) {
    std::unique_ptr<gchar, GFreeDeleter> folded(
        g_utf8_casefold(text.c_str(), static_cast<gssize>(text.size())));
    return folded ? std::string(folded.get()) : text;
}

}  // namespace

std::vector<std::string> ReadFindKeywords(const std::string& path) {
    std::vector<std::string> keywords;
    LoadListBoxFromFile(keywords, path, true);
    return keywords;
}

std::string FindKeywordForFile(const std::string& keyword) {
    std::string clean = keyword;
    std::replace_if(
        clean.begin(), clean.end(), [](char c) { return c == '\r' || c == '\n'; }, ' ');
    return clean;
}

bool AppendFindKeyword(const std::string& path, const std::string& keyword) {
    const std::string clean = FindKeywordForFile(keyword);
    if (clean.empty() || path.empty()) {
        return false;
    }
    const std::optional<std::string> bytes = ReadBytes(path);
    if (!bytes) {
        return false;
    }
    // A file brought over from Windows is rewritten as UTF-8 as a whole, so that the new
    // keyword does not turn it into a mix of two encodings.
    std::string text = DecodeSystemText(*bytes);
    if (CaseFolded(text).find(CaseFolded(clean)) != std::string::npos) {
        return false;
    }
    // A last line without its line break (a file edited by hand) would otherwise run into
    // the new keyword.
    if (!text.empty() && !text.ends_with(kLineBreak)) {
        text += kLineBreak;
    }
    text += clean;
    text += kLineBreak;
    return AtomicWriteFile(path, text);
}

void RegisterFindKeywordBox(FindKeywordBox* box) {
    auto& boxes = Boxes();
    if (box && std::find(boxes.begin(), boxes.end(), box) == boxes.end()) {
        boxes.push_back(box);
    }
}

void UnregisterFindKeywordBox(FindKeywordBox* box) {
    auto& boxes = Boxes();
    boxes.erase(std::remove(boxes.begin(), boxes.end(), box), boxes.end());
}

void LoadFindCombos() {
    ModuleGuard(kModule, "LoadFindCombos", [&] {
        const std::string& path = Paths().findKeywords;
        if (!FileExists(path)) {
            return;
        }
        const std::vector<std::string> keywords = ReadFindKeywords(path);
        // A copy: a box may register or go while it is being filled.
        const std::vector<FindKeywordBox*> boxes = Boxes();
        for (FindKeywordBox* box : boxes) {
            box->SetKeywords(keywords);
        }
    });
}

void ClearFindKeywords() {
    ModuleGuard(kModule, "ClearFindKeywords", [&] {
        std::error_code ignored;
        std::filesystem::remove(Paths().findKeywords, ignored);
        const std::vector<FindKeywordBox*> boxes = Boxes();
        for (FindKeywordBox* box : boxes) {
            box->SetKeywords({});
        }
    });
}

void AddToFindCombos(const std::string& keyword) {
    ModuleGuard(kModule, "AddToFindCombos", [&] {
        if (!AppendFindKeyword(Paths().findKeywords, keyword)) {
            return;
        }
        const std::string clean = FindKeywordForFile(keyword);
        const std::vector<FindKeywordBox*> boxes = Boxes();
        for (FindKeywordBox* box : boxes) {
            box->AddKeyword(clean);
        }
    });
}

}  // namespace vz
