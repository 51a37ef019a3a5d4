#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

struct sqlite3;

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

// The machine hive (what HKEY_LOCAL_MACHINE holds) in one SQLite file.
//
// Keys are paths below the hive root separated by '\' ("Software\Kestralwick"); the root
// itself is "". Key and value names compare case-insensitively and keep the case they
// were created with. Values keep their raw bytes and type. Every write is one SQLite
// transaction, so a second instance writing at the same time waits for the lock instead
// of tearing the file.
//
// A file that cannot be opened behaves like a registry without rights: reads find
// nothing and writes return false. Reading never creates the file.
class Hive {
  public:
    explicit Hive(std::filesystem::path file);
    ~Hive();
    Hive(const Hive&) = delete;
    Hive& operator=(const Hive&) = delete;

    const std::filesystem::path& File() const { return file_; }

    // Normalizes a key path: separators trimmed at both ends. Returns nullopt for a path
    // with an empty component ("a\\b").
    static std::optional<std::string> NormalizeKey(std::string_view key);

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

  private:
    sqlite3* Open(bool forWrite);
    bool EnsureKeyLocked(const std::string& key);

    std::filesystem::path file_;
    struct DbCloser {
        void operator()(sqlite3* db) const;
    };
    std::unique_ptr<sqlite3, DbCloser> db_;
    bool writable_ = false;
};

}  // namespace vz
