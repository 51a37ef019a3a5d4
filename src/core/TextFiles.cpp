#include "core/TextFiles.h"

#include <fcntl.h>
#include <glib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <system_error>

#include "core/TextCodec.h"
#include "core/UniqueFd.h"

namespace vz {

namespace fs = std::filesystem;

namespace {

constexpr std::string_view kLineBreak = "\r\n";

std::atomic<AtomicWriteFaultHook> faultHook{nullptr};

// Removes the temporary file of an atomic write unless the rename has taken it over.
class TempFileGuard {
  public:
    explicit TempFileGuard(std::string path) : path_(std::move(path)) {}
    ~TempFileGuard() {
        if (armed_) {
            ::unlink(path_.c_str());
        }
    }
    TempFileGuard(const TempFileGuard&) = delete;
    TempFileGuard& operator=(const TempFileGuard&) = delete;

    void Disarm() { armed_ = false; }

  private:
    std::string path_;
    bool armed_ = true;
};

bool WriteAll(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        const ssize_t written = ::write(fd, bytes.data(), bytes.size());
        if (written < 0) {
            if (errno == EINTR) {
                continue;
            }
            return false;
        }
        bytes.remove_prefix(static_cast<std::size_t>(written));
    }
    return true;
}

bool SyncFd(int fd) {
    while (::fsync(fd) != 0) {
        if (errno != EINTR) {
            return false;
        }
    }
    return true;
}

// A write through a symbolic link reaches the file it points to, as an ordinary open
// would; renaming over the link itself would quietly cut the link.
fs::path ResolveTarget(const fs::path& path) {
    std::error_code ec;
    if (fs::is_symlink(fs::symlink_status(path, ec))) {
        fs::path resolved = fs::weakly_canonical(path, ec);
        if (!ec) {
            return resolved;
        }
    }
    return path;
}

}  // namespace

void SetAtomicWriteFaultHook(AtomicWriteFaultHook hook) {
    faultHook.store(hook);
}

bool AtomicWriteFile(const fs::path& path, std::string_view bytes) {
    const fs::path target = ResolveTarget(path);
    if (target.empty() || target.filename().empty()) {
        return false;
    }
    fs::path folder = target.parent_path();
    if (folder.empty()) {
        folder = ".";
    }

    // The temporary file sits in the target's folder so that the rename stays on one file
    // system and is atomic. Its name starts with a dot and the target's name, so a file left
    // by a crash is hidden and shows whose it was.
    std::string tempPath = (folder / ("." + target.filename().string() + ".XXXXXX")).string();
    // Created with 0666 so that the process's umask decides a new file's mode, exactly as
    // for any other file the program creates.
    UniqueFd fd(g_mkstemp_full(tempPath.data(), O_WRONLY | O_CLOEXEC, 0666));
    if (!fd.Valid()) {
        return false;
    }
    TempFileGuard guard(tempPath);

    struct stat old {};
    if (::stat(target.c_str(), &old) == 0 && S_ISREG(old.st_mode)) {
        // Replacing a file must not change who may read it.
        if (::fchmod(fd.Get(), old.st_mode & 07777) != 0) {
            return false;
        }
        if (::fchown(fd.Get(), old.st_uid, old.st_gid) != 0) {
            // Only the superuser may give a file away; anyone else keeps the new file as
            // their own, which is what an ordinary rewrite would have left as well.
        }
    }

    const std::size_t half = bytes.size() / 2;
    if (!WriteAll(fd.Get(), bytes.substr(0, half))) {
        return false;
    }
    if (const AtomicWriteFaultHook hook = faultHook.load()) {
        hook();
    }
    if (!WriteAll(fd.Get(), bytes.substr(half)) || !SyncFd(fd.Get()) || !fd.Close()) {
        return false;
    }
    if (std::rename(tempPath.c_str(), target.c_str()) != 0) {
        return false;
    }
    guard.Disarm();

    // The rename is durable only once the folder is flushed. If that fails, the new
    // content is in place all the same and there is no old file left to fall back to, so
    // the write counts as done.
    UniqueFd folderFd(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (folderFd.Valid()) {
        SyncFd(folderFd.Get());
    }
    return true;
}

std::string ReadTextFile(const std::string& path) {
    if (path.empty()) {
        return {};
    }
    UniqueFd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
    if (!fd.Valid()) {
        return {};
    }
    std::string bytes;
    struct stat info {};
    if (::fstat(fd.Get(), &info) == 0 && info.st_size > 0) {
        bytes.reserve(static_cast<std::size_t>(info.st_size));
    }
    char buffer[65536];
    for (;;) {
        const ssize_t count = ::read(fd.Get(), buffer, sizeof buffer);
        if (count < 0) {
            if (errno == EINTR) {
                continue;
            }
            return {};
        }
        if (count == 0) {
            break;
        }
        bytes.append(buffer, static_cast<std::size_t>(count));
    }

    std::string text = DecodeSystemText(bytes);
    while (text.ends_with(kLineBreak)) {
        text.resize(text.size() - kLineBreak.size());
    }
    return text;
}

long WriteTextFile(const std::string& path, const std::string& text, bool append, bool lineBreak) {
    if (text.empty() || path.empty()) {
        return 0;
    }
    std::string bytes = text;
    if (lineBreak) {
        bytes += kLineBreak;
    }
    if (!append) {
        return AtomicWriteFile(path, bytes) ? static_cast<long>(bytes.size()) : 0;
    }

    // Appending cannot go through a temporary file without copying the whole file; the
    // callers append one record at a time, so at worst a crash cuts the last record.
    UniqueFd fd(::open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0666));
    if (!fd.Valid()) {
        return 0;
    }
    if (!WriteAll(fd.Get(), bytes) || !SyncFd(fd.Get()) || !fd.Close()) {
        return 0;
    }
    return static_cast<long>(bytes.size());
}

long LoadListBoxFromFile(std::vector<std::string>& list, const std::string& path, bool keepEmpty) {
    const std::string text = ReadTextFile(path);
    if (text.empty()) {
        return 0;
    }
    long pieces = 0;
    std::string_view rest = text;
    for (;;) {
        const std::size_t end = rest.find(kLineBreak);
        const std::string_view piece = rest.substr(0, end);
        ++pieces;
        if (keepEmpty || !piece.empty()) {
            list.emplace_back(piece);
        }
        if (end == std::string_view::npos) {
            break;
        }
        rest.remove_prefix(end + kLineBreak.size());
    }
    return pieces;
}

long SaveListBoxToFile(const std::vector<std::string>& list, const std::string& path) {
    if (path.empty() || list.empty()) {
        return 0;
    }
    std::string bytes;
    for (const std::string& entry : list) {
        bytes += entry;
        bytes += kLineBreak;
    }
    return AtomicWriteFile(path, bytes) ? static_cast<long>(bytes.size()) : 0;
}

bool FileExists(const std::string& path) {
    if (path.empty()) {
        return false;
    }
    std::error_code ec;
    return fs::exists(path, ec);
}

bool DeleteFile(const std::string& path) {
    if (path.empty()) {
        return false;
    }
    // Only files are deleted: a folder given by mistake is left alone rather than emptied.
    return ::unlink(path.c_str()) == 0 || errno == ENOENT;
}

}  // namespace vz
