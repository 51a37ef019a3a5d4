#include "core/ManagedSettings.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <exception>
#include <memory>
#include <optional>
#include <string_view>
#include <system_error>

#include "core/RegFile.h"
#include "core/UniqueFd.h"

namespace vz {

namespace fs = std::filesystem;

namespace {

// A settings file is a few kilobytes; one far beyond that is read whole into memory at every
// start, so a limit keeps a mistake (a log file named .reg) from stalling the kiosk.
constexpr off_t kMaxFileSize = 64 * 1024 * 1024;

struct DirCloser {
    void operator()(DIR* dir) const { ::closedir(dir); }
};

std::string ErrnoText(int error) {
    return std::strerror(error);
}

// Why an entry with this status must not decide the kiosk's settings; nullopt when it may.
// A sticky folder (as /tmp) may be writable by everyone: nobody can replace an entry in it
// that belongs to someone else.
std::optional<std::string> OwnershipProblem(const struct stat& st, bool stickyAllowed) {
    if (st.st_uid != 0 && st.st_uid != ::geteuid()) {
        return "it belongs to user " + std::to_string(st.st_uid) +
               ", who is neither root nor the user the kiosk runs as";
    }
    if ((st.st_mode & (S_IWGRP | S_IWOTH)) != 0 &&
        !(stickyAllowed && S_ISDIR(st.st_mode) && (st.st_mode & S_ISVTX) != 0)) {
        return std::string("its group or other users may write to it");
    }
    return std::nullopt;
}

// The folders above the managed folder decide what the managed folder is, so they must be
// as trustworthy as the folder itself.
std::optional<std::string> AncestorProblem(const fs::path& folder) {
    std::error_code ec;
    const fs::path real = fs::canonical(folder, ec);
    if (ec) {
        return "its path cannot be resolved (" + ec.message() + ")";
    }
    for (fs::path above = real.parent_path();; above = above.parent_path()) {
        struct stat st {};
        if (::lstat(above.c_str(), &st) != 0) {
            return "the folder " + above.string() + " above it cannot be examined (" +
                   ErrnoText(errno) + ")";
        }
        if (auto problem = OwnershipProblem(st, true)) {
            return "the folder " + above.string() + " above it is not safe: " + *problem;
        }
        if (above == above.root_path() || above.empty()) {
            return std::nullopt;
        }
    }
}

// The .reg files of the folder, in byte order of their names.
std::vector<std::string> RegFileNames(int folderFd) {
    std::vector<std::string> names;
    const int listFd = ::dup(folderFd);
    if (listFd < 0) {
        return names;
    }
    std::unique_ptr<DIR, DirCloser> dir(::fdopendir(listFd));
    if (!dir) {
        ::close(listFd);
        return names;
    }
    while (const dirent* entry = ::readdir(dir.get())) {
        const std::string_view name = entry->d_name;
        // Hidden files are what editors and package tools leave beside the real ones.
        if (!name.starts_with('.') && name.ends_with(".reg")) {
            names.emplace_back(name);
        }
    }
    std::sort(names.begin(), names.end());
    return names;
}

// The content of one managed file, or why it is not used.
struct FileRead {
    std::string bytes;
    std::string problem;
};

FileRead ReadManagedFile(int folderFd, const std::string& name) {
    FileRead result;
    // No link is followed and no pipe or device is waited on.
    UniqueFd fd(::openat(folderFd, name.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK));
    if (!fd.Valid()) {
        result.problem = errno == ELOOP ? "it is a symbolic link"
                                        : "it cannot be opened (" + ErrnoText(errno) + ")";
        return result;
    }
    struct stat st {};
    if (::fstat(fd.Get(), &st) != 0) {
        result.problem = "it cannot be examined (" + ErrnoText(errno) + ")";
        return result;
    }
    if (!S_ISREG(st.st_mode)) {
        result.problem = "it is not a regular file";
        return result;
    }
    if (auto problem = OwnershipProblem(st, false)) {
        result.problem = std::move(*problem);
        return result;
    }
    if (st.st_size > kMaxFileSize) {
        result.problem = "it is larger than 64 MiB";
        return result;
    }
    result.bytes.reserve(static_cast<std::size_t>(st.st_size));
    char buffer[65536];
    while (true) {
        const ssize_t n = ::read(fd.Get(), buffer, sizeof buffer);
        if (n == 0) {
            break;
        }
        if (n < 0) {
            if (errno == EINTR) {
                continue;
            }
            result.problem = "reading it failed (" + ErrnoText(errno) + ")";
            result.bytes.clear();
            return result;
        }
        result.bytes.append(buffer, static_cast<std::size_t>(n));
        if (result.bytes.size() > static_cast<std::size_t>(kMaxFileSize)) {
            result.problem = "it is larger than 64 MiB";
            result.bytes.clear();
            return result;
        }
    }
    return result;
}

}  // namespace

ManagedImportResult ImportManagedSettings(Hive& hive, const fs::path& folder, std::ostream& log) {
    ManagedImportResult result;
    const std::string prefix = "vavivizodure: managed settings ";
    const auto folderRefused = [&](const std::string& why) {
        log << prefix << "folder " << folder.string() << " not used: " << why << ".\n"
            << std::flush;
        return result;
    };

    struct stat st {};
    if (::lstat(folder.c_str(), &st) != 0) {
        if (errno == ENOENT) {
            return result;
        }
        return folderRefused("it cannot be examined (" + ErrnoText(errno) + ")");
    }
    if (S_ISLNK(st.st_mode)) {
        return folderRefused("it is a symbolic link");
    }
    if (!S_ISDIR(st.st_mode)) {
        return folderRefused("it is not a folder");
    }
    if (auto problem = AncestorProblem(folder)) {
        return folderRefused(*problem);
    }
    UniqueFd folderFd(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC | O_NOFOLLOW));
    if (!folderFd.Valid()) {
        return folderRefused("it cannot be opened (" + ErrnoText(errno) + ")");
    }
    // Examined once more through the open folder: that is the folder the files come from.
    if (::fstat(folderFd.Get(), &st) != 0) {
        return folderRefused("it cannot be examined (" + ErrnoText(errno) + ")");
    }
    if (auto problem = OwnershipProblem(st, false)) {
        return folderRefused(*problem);
    }

    const std::vector<std::string> names = RegFileNames(folderFd.Get());
    if (names.empty()) {
        return result;
    }
    if (hive.Damaged()) {
        for (const std::string& name : names) {
            result.skipped.push_back(folder / name);
        }
        log << prefix << "from " << folder.string() << " not applied: the settings file "
            << hive.File().string() << " cannot be read (" << hive.DamageReason()
            << "), and a damaged settings file is never written.\n"
            << std::flush;
        return result;
    }
    for (const std::string& name : names) {
        const fs::path file = folder / name;
        FileRead read = ReadManagedFile(folderFd.Get(), name);
        if (!read.problem.empty()) {
            result.skipped.push_back(file);
            log << prefix << "file " << file.string() << " skipped: " << read.problem << ".\n";
            continue;
        }
        RegImportResult imported;
        try {
            imported = ImportRegFile(hive, read.bytes);
        } catch (const std::exception& e) {
            // A managed file never stops the kiosk from starting, whatever goes wrong in it.
            imported = {false, std::string(e.what()) + "."};
        }
        if (!imported.ok) {
            result.skipped.push_back(file);
            log << prefix << "file " << file.string() << " skipped: " << imported.message << "\n";
            continue;
        }
        result.applied.push_back(file);
        log << prefix << "file " << file.string() << " applied.\n";
    }
    log << std::flush;
    return result;
}

}  // namespace vz
