#include "core/HiveFile.h"

#include <fcntl.h>
#include <glib.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <string_view>
#include <system_error>

namespace vz {

namespace fs = std::filesystem;

namespace {

// The hive's tables. Only a new, still empty file gets them: a file that exists without
// them is someone else's database and stays untouched.
constexpr const char* kSchema =
    "CREATE TABLE keys("
    "  path TEXT PRIMARY KEY COLLATE NOCASE,"
    "  parent TEXT NOT NULL COLLATE NOCASE);"
    "CREATE TABLE vals("
    "  id INTEGER PRIMARY KEY AUTOINCREMENT,"
    "  key TEXT NOT NULL COLLATE NOCASE,"
    "  name TEXT NOT NULL COLLATE NOCASE,"
    "  type INTEGER NOT NULL,"
    "  data BLOB NOT NULL,"
    "  UNIQUE(key, name));"
    "CREATE INDEX keys_parent ON keys(parent);";

// The statements the hive runs, prepared (not run) to prove that the file has the tables,
// columns and constraints they need.
constexpr const char* kSchemaProbes[] = {
    "SELECT path, parent FROM keys WHERE parent = ?1 ORDER BY path",
    "INSERT INTO keys(path, parent) VALUES(?1, ?2)",
    "SELECT id, key, name, type, data FROM vals WHERE key = ?1 ORDER BY id",
    "INSERT INTO vals(key, name, type, data) VALUES(?1, ?2, ?3, ?4) "
    "ON CONFLICT(key, name) DO UPDATE SET type = excluded.type, data = excluded.data",
};

// Long SQLite messages (an integrity report lists every fault) are cut to keep the
// description on one readable line.
constexpr std::size_t kMaxDetail = 160;

class Fd {
  public:
    explicit Fd(int fd) : fd_(fd) {}
    ~Fd() { Close(); }
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;

    int Get() const { return fd_; }
    bool Valid() const { return fd_ >= 0; }
    bool Close() {
        const int fd = fd_;
        fd_ = -1;
        return fd < 0 || ::close(fd) == 0;
    }

  private:
    int fd_;
};

// Removes a temporary file unless it was moved into place.
class TempFile {
  public:
    explicit TempFile(std::string path) : path_(std::move(path)) {}
    ~TempFile() {
        if (armed_) {
            ::unlink(path_.c_str());
        }
    }
    TempFile(const TempFile&) = delete;
    TempFile& operator=(const TempFile&) = delete;

    const std::string& Path() const { return path_; }
    void Disarm() { armed_ = false; }

  private:
    std::string path_;
    bool armed_ = true;
};

bool SyncFd(int fd) {
    while (::fsync(fd) != 0) {
        if (errno != EINTR) {
            return false;
        }
    }
    return true;
}

// A rename or a new name is durable only once the folder that holds it is flushed too.
bool SyncFolder(const fs::path& folder) {
    Fd fd(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    return fd.Valid() && SyncFd(fd.Get());
}

fs::path FolderOf(const fs::path& file) {
    fs::path folder = file.parent_path();
    return folder.empty() ? fs::path(".") : folder;
}

// A new file beside the target whose name starts with a dot and the target's name, so a
// file left by a crash is hidden and shows whose it was. Created with 0666, so that the
// umask decides its mode as for any other new file.
int MakeTempBeside(const fs::path& target, std::string& path) {
    path = (FolderOf(target) / ("." + target.filename().string() + ".XXXXXX")).string();
    return g_mkstemp_full(path.data(), O_RDWR | O_CLOEXEC, 0666);
}

std::string OneLine(std::string text) {
    for (char& c : text) {
        if (c == '\n' || c == '\r' || c == '\t') {
            c = ' ';
        }
    }
    if (text.size() > kMaxDetail) {
        text.resize(kMaxDetail);
        text += "...";
    }
    return text;
}

std::string SqliteMessage(sqlite3* db) {
    const char* message = db ? sqlite3_errmsg(db) : nullptr;
    return OneLine(message ? message : "unknown error");
}

// Why a file cannot serve as a hive, from the error SQLite gave while reading it.
std::string ReasonForError(sqlite3* db, int rc) {
    switch (rc & 0xFF) {
        case SQLITE_NOTADB:
            return "it is not an SQLite database";
        case SQLITE_CORRUPT:
            return "it is corrupt (" + SqliteMessage(db) + ")";
        case SQLITE_BUSY:
        case SQLITE_LOCKED:
            return "it is locked by another program";
        case SQLITE_ERROR:
            return "it does not hold the settings tables (" + SqliteMessage(db) + ")";
        default:
            return "SQLite cannot read it (" + SqliteMessage(db) + ")";
    }
}

// "file:" URI of a path, for opening with URI parameters. The path is made absolute and
// plain first: a path starting with two slashes would otherwise name a host.
std::string FileUri(const fs::path& file) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::error_code ec;
    fs::path absolute = fs::absolute(file, ec);
    absolute = ec ? file : absolute.lexically_normal();
    std::string uri = "file:";
    for (const unsigned char c : absolute.string()) {
        const bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ||
                           (c >= '0' && c <= '9') || c == '/' || c == '-' || c == '.' || c == '_' ||
                           c == '~';
        if (plain) {
            uri += static_cast<char>(c);
        } else {
            uri += '%';
            uri += kHex[c >> 4];
            uri += kHex[c & 0xF];
        }
    }
    return uri;
}

HiveFileCheck Damaged(std::string reason) {
    HiveFileCheck check;
    check.status = HiveFileStatus::Damaged;
    check.reason = std::move(reason);
    return check;
}

// Runs SQLite's quick integrity check; empty when it reports "ok", otherwise why not.
std::string QuickCheckProblem(sqlite3* db) {
    sqlite3_stmt* raw = nullptr;
    int rc = sqlite3_prepare_v2(db, "PRAGMA quick_check", -1, &raw, nullptr);
    std::unique_ptr<sqlite3_stmt, int (*)(sqlite3_stmt*)> stmt(raw, sqlite3_finalize);
    if (rc != SQLITE_OK) {
        return ReasonForError(db, rc);
    }
    rc = sqlite3_step(stmt.get());
    if (rc != SQLITE_ROW) {
        return ReasonForError(db, rc);
    }
    const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(stmt.get(), 0));
    const std::string first = text ? text : "";
    if (first == "ok") {
        return {};
    }
    return "it fails the integrity check (" + OneLine(first) + ")";
}

}  // namespace

void SqliteCloser::operator()(sqlite3* db) const {
    sqlite3_close_v2(db);
}

fs::path LastGoodCopyOf(const fs::path& hiveFile) {
    fs::path copy = hiveFile;
    copy += ".lastgood";
    return copy;
}

HiveFileCheck CheckHiveFile(const fs::path& file, HiveFileRole role) {
    std::error_code ec;
    const fs::file_status link = fs::symlink_status(file, ec);
    if (link.type() == fs::file_type::not_found) {
        return {};
    }
    if (ec) {
        return Damaged("it cannot be examined (" + ec.message() + ")");
    }
    const fs::file_status target = fs::status(file, ec);
    if (target.type() == fs::file_type::not_found) {
        return Damaged("it is a link to a file that does not exist");
    }
    if (ec) {
        return Damaged("it cannot be examined (" + ec.message() + ")");
    }
    if (target.type() == fs::file_type::directory) {
        return Damaged("it is a folder");
    }
    if (target.type() != fs::file_type::regular) {
        return Damaged("it is not a regular file");
    }
    const auto size = fs::file_size(file, ec);
    if (ec) {
        return Damaged("it cannot be examined (" + ec.message() + ")");
    }
    // SQLite would take an empty file for an empty database; for the settings that is
    // exactly the silent factory reset that must not happen.
    if (size == 0) {
        return Damaged("it is empty");
    }

    sqlite3* raw = nullptr;
    int rc = role == HiveFileRole::Live
                 ? sqlite3_open_v2(file.c_str(), &raw, SQLITE_OPEN_READWRITE, nullptr)
                 : sqlite3_open_v2((FileUri(file) + "?immutable=1").c_str(), &raw,
                                   SQLITE_OPEN_READONLY | SQLITE_OPEN_URI, nullptr);
    SqlitePtr db(raw);
    if (rc != SQLITE_OK) {
        return Damaged("it cannot be opened (" + SqliteMessage(raw) + ")");
    }
    sqlite3_extended_result_codes(db.get(), 1);
    sqlite3_busy_timeout(db.get(), kHiveBusyTimeoutMs);
    for (const char* sql : kSchemaProbes) {
        sqlite3_stmt* probe = nullptr;
        rc = sqlite3_prepare_v2(db.get(), sql, -1, &probe, nullptr);
        sqlite3_finalize(probe);
        if (rc != SQLITE_OK) {
            return Damaged(ReasonForError(db.get(), rc));
        }
    }
    if (std::string problem = QuickCheckProblem(db.get()); !problem.empty()) {
        return Damaged(std::move(problem));
    }
    if (role == HiveFileRole::Live) {
        sqlite3_exec(db.get(), "PRAGMA synchronous=FULL", nullptr, nullptr, nullptr);
    }
    HiveFileCheck check;
    check.status = HiveFileStatus::Good;
    check.writable = role == HiveFileRole::Live && !sqlite3_db_readonly(db.get(), "main");
    check.db = std::move(db);
    return check;
}

bool CreateHiveFile(const fs::path& file) {
    std::error_code ec;
    if (fs::symlink_status(file, ec).type() != fs::file_type::not_found) {
        return !ec;
    }
    std::string tempPath;
    Fd fd(MakeTempBeside(file, tempPath));
    if (!fd.Valid()) {
        return false;
    }
    TempFile temp(tempPath);
    {
        sqlite3* raw = nullptr;
        const int rc = sqlite3_open_v2(tempPath.c_str(), &raw, SQLITE_OPEN_READWRITE, nullptr);
        SqlitePtr db(raw);
        // The temporary file needs no journal: until it is moved into place nobody else
        // sees it, and a crash only leaves a hidden stray file.
        if (rc != SQLITE_OK ||
            sqlite3_exec(db.get(), "PRAGMA journal_mode=OFF", nullptr, nullptr, nullptr) !=
                SQLITE_OK ||
            sqlite3_exec(db.get(), kSchema, nullptr, nullptr, nullptr) != SQLITE_OK) {
            return false;
        }
    }
    if (!SyncFd(fd.Get()) || !fd.Close()) {
        return false;
    }
    // Never replace a file another process created meanwhile: that one is the hive now.
    if (::renameat2(AT_FDCWD, tempPath.c_str(), AT_FDCWD, file.c_str(), RENAME_NOREPLACE) == 0) {
        temp.Disarm();
    } else if (errno == EINVAL || errno == ENOSYS) {
        // A file system without the no-replace rename: a hard link gives the same
        // guarantee, and the temporary name is removed afterwards.
        if (::link(tempPath.c_str(), file.c_str()) != 0 && errno != EEXIST) {
            return false;
        }
    } else if (errno != EEXIST) {
        return false;
    }
    SyncFolder(FolderOf(file));
    return true;
}

bool WriteHiveCopy(sqlite3* db, const fs::path& hiveFile, const fs::path& copy) {
    std::string tempPath;
    Fd fd(MakeTempBeside(copy, tempPath));
    if (!fd.Valid()) {
        return false;
    }
    TempFile temp(tempPath);
    struct stat hive {};
    if (::stat(hiveFile.c_str(), &hive) == 0 && S_ISREG(hive.st_mode)) {
        // The copy holds the same secrets (the password hash) as the hive: nobody may
        // read it who may not read the hive.
        if (::fchmod(fd.Get(), hive.st_mode & 07777) != 0) {
            return false;
        }
        if (::fchown(fd.Get(), hive.st_uid, hive.st_gid) != 0) {
            // Only the superuser may give a file away; anyone else owns the copy as they
            // own the files they write.
        }
    }
    sqlite3_stmt* raw = nullptr;
    if (sqlite3_prepare_v2(db, "VACUUM INTO ?1", -1, &raw, nullptr) != SQLITE_OK) {
        sqlite3_finalize(raw);
        return false;
    }
    sqlite3_bind_text(raw, 1, tempPath.c_str(), -1, SQLITE_TRANSIENT);
    const int rc = sqlite3_step(raw);
    sqlite3_finalize(raw);
    if (rc != SQLITE_DONE) {
        return false;
    }
    // VACUUM INTO does not flush what it wrote; the copy must be on disk before the
    // rename makes it the last good one.
    if (!SyncFd(fd.Get()) || !fd.Close()) {
        return false;
    }
    if (std::rename(tempPath.c_str(), copy.c_str()) != 0) {
        return false;
    }
    temp.Disarm();
    SyncFolder(FolderOf(copy));
    return true;
}

}  // namespace vz
