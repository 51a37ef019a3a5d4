#include "core/Hive.h"

#include <sqlite3.h>

#include <algorithm>
#include <system_error>

namespace vz {

namespace {

// One prepared statement for the duration of a call.
class Statement {
  public:
    Statement(sqlite3* db, const char* sql) {
        if (!db || sqlite3_prepare_v2(db, sql, -1, &stmt_, nullptr) != SQLITE_OK) {
            stmt_ = nullptr;
        }
    }
    ~Statement() { sqlite3_finalize(stmt_); }
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;

    bool Ok() const { return stmt_ != nullptr; }
    Statement& Bind(int index, std::string_view text) {
        if (stmt_) {
            sqlite3_bind_text(stmt_, index, text.data(), static_cast<int>(text.size()),
                              SQLITE_TRANSIENT);
        }
        return *this;
    }
    Statement& Bind(int index, const Bytes& blob) {
        if (stmt_) {
            // A zero-length blob must stay a blob, not become NULL.
            sqlite3_bind_blob(stmt_, index,
                              blob.empty() ? static_cast<const void*>("") : blob.data(),
                              static_cast<int>(blob.size()), SQLITE_TRANSIENT);
        }
        return *this;
    }
    Statement& Bind(int index, std::int64_t number) {
        if (stmt_) {
            sqlite3_bind_int64(stmt_, index, number);
        }
        return *this;
    }
    // SQLITE_ROW, SQLITE_DONE or an error code.
    int Step() { return stmt_ ? sqlite3_step(stmt_) : SQLITE_ERROR; }
    std::string Text(int column) const {
        auto* p = reinterpret_cast<const char*>(sqlite3_column_text(stmt_, column));
        return p ? std::string(p, static_cast<std::size_t>(sqlite3_column_bytes(stmt_, column)))
                 : std::string();
    }
    Bytes Blob(int column) const {
        auto* p = static_cast<const std::uint8_t*>(sqlite3_column_blob(stmt_, column));
        int n = sqlite3_column_bytes(stmt_, column);
        return p ? Bytes(p, p + n) : Bytes();
    }
    std::int64_t Int(int column) const { return sqlite3_column_int64(stmt_, column); }

  private:
    sqlite3_stmt* stmt_ = nullptr;
};

bool Exec(sqlite3* db, const char* sql) {
    return sqlite3_exec(db, sql, nullptr, nullptr, nullptr) == SQLITE_OK;
}

// A write transaction that rolls back unless committed. BEGIN IMMEDIATE takes the write
// lock up front, so a second instance waits (busy timeout) instead of failing halfway.
class WriteTransaction {
  public:
    explicit WriteTransaction(sqlite3* db) : db_(db), open_(Exec(db, "BEGIN IMMEDIATE")) {}
    ~WriteTransaction() {
        if (open_) {
            Exec(db_, "ROLLBACK");
        }
    }
    bool Open() const { return open_; }
    bool Commit() {
        if (!open_) {
            return false;
        }
        open_ = false;
        if (Exec(db_, "COMMIT")) {
            return true;
        }
        Exec(db_, "ROLLBACK");
        return false;
    }

  private:
    sqlite3* db_;
    bool open_;
};

std::string ParentOf(const std::string& key) {
    auto pos = key.rfind('\\');
    return pos == std::string::npos ? std::string() : key.substr(0, pos);
}

std::string LastComponent(const std::string& key) {
    auto pos = key.rfind('\\');
    return pos == std::string::npos ? key : key.substr(pos + 1);
}

std::string LikeEscape(const std::string& text) {
    std::string out;
    for (char c : text) {
        if (c == '%' || c == '_' || c == '!') {
            out += '!';
        }
        out += c;
    }
    return out;
}

const char* kSchema =
    "CREATE TABLE IF NOT EXISTS keys("
    "  path TEXT PRIMARY KEY COLLATE NOCASE,"
    "  parent TEXT NOT NULL COLLATE NOCASE);"
    "CREATE TABLE IF NOT EXISTS vals("
    "  id INTEGER PRIMARY KEY AUTOINCREMENT,"
    "  key TEXT NOT NULL COLLATE NOCASE,"
    "  name TEXT NOT NULL COLLATE NOCASE,"
    "  type INTEGER NOT NULL,"
    "  data BLOB NOT NULL,"
    "  UNIQUE(key, name));"
    "CREATE INDEX IF NOT EXISTS keys_parent ON keys(parent);";

}  // namespace

void Hive::DbCloser::operator()(sqlite3* db) const {
    sqlite3_close_v2(db);
}

Hive::Hive(std::filesystem::path file) : file_(std::move(file)) {}
Hive::~Hive() = default;

std::optional<std::string> Hive::NormalizeKey(std::string_view key) {
    auto first = key.find_first_not_of('\\');
    if (first == std::string_view::npos) {
        return std::string();
    }
    auto last = key.find_last_not_of('\\');
    std::string_view inner = key.substr(first, last - first + 1);
    if (inner.find("\\\\") != std::string_view::npos) {
        return std::nullopt;
    }
    return std::string(inner);
}

sqlite3* Hive::Open(bool forWrite) {
    if (db_ && (writable_ || !forWrite)) {
        return db_.get();
    }
    std::error_code ec;
    if (!forWrite && !db_ && !std::filesystem::exists(file_, ec)) {
        // Reading must not leave an empty hive file behind.
        return nullptr;
    }
    if (db_ && forWrite && !writable_) {
        // Opened read-only earlier (the file or folder was not writable); try again in case
        // that changed, but keep the read-only connection when it did not.
        sqlite3* rw = nullptr;
        if (sqlite3_open_v2(file_.c_str(), &rw, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK) {
            sqlite3_close_v2(rw);
            return nullptr;
        }
        db_.reset(rw);
    } else {
        sqlite3* db = nullptr;
        int rc = sqlite3_open_v2(file_.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE,
                                 nullptr);
        if (rc != SQLITE_OK) {
            sqlite3_close_v2(db);
            db = nullptr;
            if (sqlite3_open_v2(file_.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
                sqlite3_close_v2(db);
                return nullptr;
            }
            db_.reset(db);
            writable_ = false;
            sqlite3_busy_timeout(db_.get(), 5000);
            return forWrite ? nullptr : db_.get();
        }
        db_.reset(db);
    }
    sqlite3* db = db_.get();
    sqlite3_busy_timeout(db, 5000);
    Exec(db, "PRAGMA synchronous=FULL");
    writable_ = !sqlite3_db_readonly(db, "main");
    if (writable_) {
        WriteTransaction tx(db);
        writable_ = tx.Open() && Exec(db, kSchema) && tx.Commit();
    }
    if (forWrite && !writable_) {
        return nullptr;
    }
    return db;
}

std::optional<std::string> Hive::StoredKeyPath(std::string_view key) {
    auto norm = NormalizeKey(key);
    if (!norm) {
        return std::nullopt;
    }
    sqlite3* db = Open(false);
    if (norm->empty()) {
        return std::string();  // the root always exists, even in a hive not yet written
    }
    if (!db) {
        return std::nullopt;
    }
    Statement st(db, "SELECT path FROM keys WHERE path = ?1");
    st.Bind(1, *norm);
    if (st.Step() != SQLITE_ROW) {
        return std::nullopt;
    }
    return st.Text(0);
}

bool Hive::KeyExists(std::string_view key) {
    return StoredKeyPath(key).has_value();
}

bool Hive::EnsureKeyLocked(const std::string& key) {
    if (key.empty()) {
        return true;
    }
    sqlite3* db = db_.get();
    // Parents first, so that every stored key has its whole chain.
    std::string::size_type pos = 0;
    while (true) {
        pos = key.find('\\', pos);
        std::string prefix = pos == std::string::npos ? key : key.substr(0, pos);
        Statement st(db, "INSERT OR IGNORE INTO keys(path, parent) VALUES(?1, ?2)");
        st.Bind(1, prefix).Bind(2, ParentOf(prefix));
        if (st.Step() != SQLITE_DONE) {
            return false;
        }
        if (pos == std::string::npos) {
            return true;
        }
        ++pos;
    }
}

bool Hive::CreateKey(std::string_view key) {
    auto norm = NormalizeKey(key);
    sqlite3* db = norm ? Open(true) : nullptr;
    if (!db) {
        return false;
    }
    WriteTransaction tx(db);
    return tx.Open() && EnsureKeyLocked(*norm) && tx.Commit();
}

std::optional<RegValue> Hive::QueryValue(std::string_view key, std::string_view name) {
    auto stored = StoredKeyPath(key);
    if (!stored || !db_) {
        return std::nullopt;
    }
    Statement st(db_.get(), "SELECT name, type, data FROM vals WHERE key = ?1 AND name = ?2");
    st.Bind(1, *stored).Bind(2, name);
    if (st.Step() != SQLITE_ROW) {
        return std::nullopt;
    }
    return RegValue{st.Text(0), static_cast<std::uint32_t>(st.Int(1)), st.Blob(2)};
}

bool Hive::SetValue(std::string_view key, std::string_view name, std::uint32_t type,
                    const Bytes& data, bool createKey) {
    auto norm = NormalizeKey(key);
    sqlite3* db = norm ? Open(true) : nullptr;
    if (!db) {
        return false;
    }
    WriteTransaction tx(db);
    if (!tx.Open()) {
        return false;
    }
    if (createKey) {
        if (!EnsureKeyLocked(*norm)) {
            return false;
        }
    } else if (!norm->empty()) {
        Statement st(db, "SELECT 1 FROM keys WHERE path = ?1");
        st.Bind(1, *norm);
        if (st.Step() != SQLITE_ROW) {
            return false;
        }
    }
    std::string storedKey = *norm;
    if (!norm->empty()) {
        Statement st(db, "SELECT path FROM keys WHERE path = ?1");
        st.Bind(1, *norm);
        if (st.Step() == SQLITE_ROW) {
            storedKey = st.Text(0);
        }
    }
    Statement st(db,
                 "INSERT INTO vals(key, name, type, data) VALUES(?1, ?2, ?3, ?4) "
                 "ON CONFLICT(key, name) DO UPDATE SET type = excluded.type, data = excluded.data");
    st.Bind(1, storedKey).Bind(2, name).Bind(3, static_cast<std::int64_t>(type)).Bind(4, data);
    return st.Step() == SQLITE_DONE && tx.Commit();
}

bool Hive::DeleteValue(std::string_view key, std::string_view name) {
    auto norm = NormalizeKey(key);
    sqlite3* db = norm ? Open(true) : nullptr;
    if (!db) {
        return false;
    }
    WriteTransaction tx(db);
    Statement st(db, "DELETE FROM vals WHERE key = ?1 AND name = ?2");
    st.Bind(1, *norm).Bind(2, name);
    return tx.Open() && st.Step() == SQLITE_DONE && sqlite3_changes(db) > 0 && tx.Commit();
}

bool Hive::DeleteKey(std::string_view key) {
    auto norm = NormalizeKey(key);
    if (!norm || norm->empty()) {
        return false;
    }
    sqlite3* db = Open(true);
    if (!db) {
        return false;
    }
    WriteTransaction tx(db);
    if (!tx.Open()) {
        return false;
    }
    {
        Statement st(db, "SELECT 1 FROM keys WHERE parent = ?1 LIMIT 1");
        st.Bind(1, *norm);
        if (st.Step() != SQLITE_DONE) {
            return false;  // has subkeys, or the query failed
        }
    }
    Statement delKey(db, "DELETE FROM keys WHERE path = ?1");
    delKey.Bind(1, *norm);
    if (delKey.Step() != SQLITE_DONE || sqlite3_changes(db) == 0) {
        return false;
    }
    Statement delVals(db, "DELETE FROM vals WHERE key = ?1");
    delVals.Bind(1, *norm);
    return delVals.Step() == SQLITE_DONE && tx.Commit();
}

bool Hive::DeleteTree(std::string_view key) {
    auto norm = NormalizeKey(key);
    if (!norm || norm->empty()) {
        return false;
    }
    sqlite3* db = Open(true);
    if (!db) {
        return false;
    }
    WriteTransaction tx(db);
    if (!tx.Open()) {
        return false;
    }
    std::string below = LikeEscape(*norm) + "\\%";
    Statement delKeys(db, "DELETE FROM keys WHERE path = ?1 OR path LIKE ?2 ESCAPE '!'");
    delKeys.Bind(1, *norm).Bind(2, below);
    if (delKeys.Step() != SQLITE_DONE || sqlite3_changes(db) == 0) {
        return false;
    }
    Statement delVals(db, "DELETE FROM vals WHERE key = ?1 OR key LIKE ?2 ESCAPE '!'");
    delVals.Bind(1, *norm).Bind(2, below);
    return delVals.Step() == SQLITE_DONE && tx.Commit();
}

std::optional<std::vector<RegValue>> Hive::EnumValues(std::string_view key) {
    auto stored = StoredKeyPath(key);
    if (!stored) {
        return std::nullopt;
    }
    std::vector<RegValue> values;
    if (!db_) {
        return values;  // the root of a hive that does not exist yet
    }
    Statement st(db_.get(), "SELECT name, type, data FROM vals WHERE key = ?1 ORDER BY id");
    st.Bind(1, *stored);
    while (st.Step() == SQLITE_ROW) {
        values.push_back({st.Text(0), static_cast<std::uint32_t>(st.Int(1)), st.Blob(2)});
    }
    return values;
}

std::optional<std::vector<std::string>> Hive::EnumSubkeys(std::string_view key) {
    auto stored = StoredKeyPath(key);
    if (!stored) {
        return std::nullopt;
    }
    std::vector<std::string> names;
    if (!db_) {
        return names;
    }
    Statement st(db_.get(), "SELECT path FROM keys WHERE parent = ?1 ORDER BY path COLLATE NOCASE");
    st.Bind(1, *stored);
    while (st.Step() == SQLITE_ROW) {
        names.push_back(LastComponent(st.Text(0)));
    }
    return names;
}

}  // namespace vz
