#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/HiveFile.h"

namespace vz {

// Registry value types, with the numbers they have in .reg files ("hex(N):").
enum RegType : std::uint32_t {
    REG_NONE = 0,
    REG_SZ = 1,
    REG_EXPAND_SZ = 2,
    REG_BINARY = 3,
    REG_DWORD = 4,
    REG_MULTI_SZ = 7,
    REG_QWORD = 11,
};

using Bytes = std::vector<std::uint8_t>;

struct RegValue {
    std::string name;  // "" is the key's default value
    std::uint32_t type = REG_NONE;
    Bytes data;
};

// What the hive file was found to be when the hive first needed it.
enum class HiveState {
    // No settings file exists: a new install. Reads find nothing and the first write
    // creates the file.
    Fresh,
    // The file is a readable hive.
    Good,
    // The file exists but cannot be read (or has gone missing while its last good copy is
    // still there). Reads come from the last good copy; writes are refused and both files
    // stay as they are.
    DamagedFromCopy,
    // As above, but there is no usable last good copy either: reads find nothing and
    // writes are refused.
    DamagedWithoutCopy,
};

// The machine hive (what HKEY_LOCAL_MACHINE holds) in one SQLite file.
//
// Keys are paths below the hive root separated by '\' ("Software\Kestralwick"); the root
// itself is "". Key and value names compare case-insensitively and keep the case they
// were created with. Values keep their raw bytes and type. Every write is one SQLite
// transaction (or part of a Batch), so a second instance writing at the same time waits
// for the lock instead of tearing the file.
//
// Only a file that does not exist is a new, empty hive. A file that exists but is not a
// readable hive (empty, truncated, foreign, corrupt, a folder) is never taken as empty,
// written or replaced: the hive then reads from the last good copy beside it, which every
// successful write renews, and refuses writes. A hive that cannot be written for lack of
// rights behaves like a registry without rights: writes return false. Reading never
// creates the hive file.
//
// Names keep the registry's limits: a key name part at most 255 characters, at most 512
// levels below the root, a value name at most 16,383 characters (counted as Windows
// counts them, in UTF-16 units). Writes beyond them fail.
class Hive {
  public:
    static constexpr std::size_t kMaxKeyPartLength = 255;
    static constexpr std::size_t kMaxKeyDepth = 512;
    static constexpr std::size_t kMaxValueNameLength = 16383;

    explicit Hive(std::filesystem::path file);
    ~Hive();
    Hive(const Hive&) = delete;
    Hive& operator=(const Hive&) = delete;

    const std::filesystem::path& File() const { return file_; }
    std::filesystem::path LastGoodFile() const;

    // Examines the file on first use (and again after a read error).
    HiveState State();
    bool Damaged();
    // One line naming the file: what state it is in and what that means for reads and
    // writes.
    std::string StateDescription();
    // For a damaged hive, why the file cannot be read ("it is empty"); otherwise empty.
    std::string DamageReason();
    // For a damaged hive without a usable copy, why the copy cannot serve.
    std::string CopyProblem();

    // Normalizes a key path: separators trimmed at both ends. Returns nullopt for a path
    // with an empty component ("a\\b").
    static std::optional<std::string> NormalizeKey(std::string_view key);
    // Why a normalized key path breaks the registry's limits ("the key is nested deeper
    // than 512 levels"); nullopt when it keeps them.
    static std::optional<std::string> KeyLimitProblem(std::string_view key);
    static std::optional<std::string> ValueNameLimitProblem(std::string_view name);

    bool KeyExists(std::string_view key);
    // The key path as stored, in its creation case; nullopt when absent.
    std::optional<std::string> StoredKeyPath(std::string_view key);
    // Creates the key and any missing parents. True when the key exists afterwards.
    bool CreateKey(std::string_view key);

    std::optional<RegValue> QueryValue(std::string_view key, std::string_view name);
    // Writes a value; the key must exist unless createKey is set. A value that exists
    // keeps the case of its name.
    bool SetValue(std::string_view key, std::string_view name, std::uint32_t type,
                  const Bytes& data, bool createKey = true);
    // Writes several values of one key, creating the key, as one write: all of them or none.
    // A large import costs one statement per value instead of a whole write each.
    bool SetValues(std::string_view key, const std::vector<RegValue>& values);
    // False when the key or the value does not exist.
    bool DeleteValue(std::string_view key, std::string_view name);
    // Deletes a key without subkeys (a key with subkeys is refused). The root cannot go.
    bool DeleteKey(std::string_view key);
    // Deletes a key with all its subkeys and values.
    bool DeleteTree(std::string_view key);

    // Values of a key in creation order; nullopt when the key is missing.
    std::optional<std::vector<RegValue>> EnumValues(std::string_view key);
    // Names (last component, stored case) of the direct subkeys, sorted case-insensitively.
    std::optional<std::vector<std::string>> EnumSubkeys(std::string_view key);

    // Groups the writes made while it is open into one transaction, with one renewal of
    // the last good copy at the end instead of one per write. A write inside that fails
    // leaves no trace; the others stay part of the batch. Whatever is not committed is
    // rolled back when the batch goes.
    class Batch {
      public:
        explicit Batch(Hive& hive);
        ~Batch();
        Batch(const Batch&) = delete;
        Batch& operator=(const Batch&) = delete;

        // False when the hive cannot be written (damaged, no rights, locked).
        bool Open() const { return open_; }
        bool Commit();

      private:
        Hive& hive_;
        bool open_ = false;
        long long changesBefore_ = 0;
    };

  private:
    void Examine();
    void Reexamine();
    void UseCopy();
    void Escalate(std::string reason);
    sqlite3* WritableDb();
    void RenewLastGoodCopy();
    void RenewStaleCopy();
    template <class T, class Body>
    T Read(T absent, Body&& body);
    template <class Body>
    bool Write(Body&& body);
    std::optional<std::string> EnsureKeyLocked(sqlite3* db, const std::string& key);
    // The stored path (in its creation case) of a normalized key; "" for the root,
    // nullopt when the key does not exist.
    std::optional<std::string> StoredPathIn(sqlite3* db, const std::string& normalized);

    std::filesystem::path file_;
    bool examined_ = false;
    HiveState state_ = HiveState::Fresh;
    std::string damageReason_;
    std::string copyProblem_;
    // Reads go to db_: the hive file, or its last good copy when the file is damaged.
    SqlitePtr db_;
    bool writable_ = false;
    // A second, read-only connection to the hive file that snapshots it into the last good
    // copy while db_ holds the write lock.
    SqlitePtr snapshotDb_;
    bool inBatch_ = false;
    // The SQLite error of the last statement that failed during the current operation.
    int sqlError_ = 0;
};

}  // namespace vz
