#pragma once

#include <filesystem>
#include <memory>
#include <string>

struct sqlite3;

namespace vz {

// The file side of the hive: telling a readable hive file from a damaged one, creating a
// new one, and keeping the last good copy beside it. Hive builds on these; tests use them
// to look at files directly.

struct SqliteCloser {
    void operator()(sqlite3* db) const;
};
using SqlitePtr = std::unique_ptr<sqlite3, SqliteCloser>;

// How long a connection waits for another process's write to end before giving up. A
// write renews the last good copy while it holds the lock, which on a loaded machine with
// a slow disk takes far longer than the write itself; a `reg` command or the kiosk waiting
// half a minute is better than a setting that is silently not saved.
constexpr int kHiveBusyTimeoutMs = 30000;

enum class HiveFileStatus {
    Absent,   // nothing at all at the path
    Good,     // an SQLite file with the hive's tables that passes the quick integrity check
    Damaged,  // something is there, but not a readable hive
};

struct HiveFileCheck {
    HiveFileStatus status = HiveFileStatus::Absent;
    // Why the file is damaged, as a phrase that follows "cannot be read": "it is empty".
    std::string reason;
    // The open connection of a good file.
    SqlitePtr db;
    bool writable = false;
};

enum class HiveFileRole {
    // The settings file itself: opened for writing where the system allows it, so that a
    // hot journal left by a crash is rolled back as usual.
    Live,
    // A last good copy: read only, and never changed by this program once it is in place
    // (a new copy replaces it by rename), so SQLite may skip locking and journal checks.
    Copy,
};

// Opens and checks the file. Never creates, repairs or otherwise writes it (beyond the
// rollback of a hot journal of a Live file, which SQLite does on the first read).
HiveFileCheck CheckHiveFile(const std::filesystem::path& file, HiveFileRole role);

// Creates an empty hive at the path when nothing is there, atomically: the new file is
// built and flushed beside it and then moved into place, so that the path never holds a
// half-made or empty file. True when the path holds a file afterwards (also when another
// process created it first).
bool CreateHiveFile(const std::filesystem::path& file);

// Writes a consistent snapshot of the hive that db reads to copy, atomically (temporary
// file in the same folder, flushed, renamed over copy, folder flushed). The copy gets the
// owner and permissions of the hive file. False when any step failed; copy is then left
// as it was.
bool WriteHiveCopy(sqlite3* db, const std::filesystem::path& hiveFile,
                   const std::filesystem::path& copy);

// The last good copy of a hive file: the same name with ".lastgood" added.
std::filesystem::path LastGoodCopyOf(const std::filesystem::path& hiveFile);

}  // namespace vz
