#include "core/Hive.h"

#include <sqlite3.h>
#include <sys/stat.h>

#include <system_error>

#include "core/TextCodec.h"

namespace vz {

namespace fs = std::filesystem;

namespace {

// One prepared statement for the duration of a call. A failure to prepare or to step is
// recorded in the error slot it was given, so that the hive can tell "not there" from
// "could not be read".
class Statement {
  public:
    Statement(sqlite3* db, const char* sql, int& error) : error_(error) {
        const int rc = sqlite3_prepare_v2(db, sql, -1, &stmt_, nullptr);
        if (rc != SQLITE_OK) {
            sqlite3_finalize(stmt_);
            stmt_ = nullptr;
            error_ = rc;
        }
    }
    ~Statement() { sqlite3_finalize(stmt_); }
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;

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
    // Makes the statement ready to run again with new values.
    void Reset() {
        if (stmt_) {
            sqlite3_reset(stmt_);
            sqlite3_clear_bindings(stmt_);
        }
    }
    // SQLITE_ROW, SQLITE_DONE or an error code.
    int Step() {
        if (!stmt_) {
            return SQLITE_ERROR;
        }
        const int rc = sqlite3_step(stmt_);
        if (rc != SQLITE_ROW && rc != SQLITE_DONE) {
            error_ = rc;
        }
        return rc;
    }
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
    int& error_;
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

// A name's length as Windows counts it: UTF-16 code units. Bytes that are not UTF-8 are
// Windows-1252 text, one character each.
std::size_t NameLength(std::string_view name) {
    if (!IsValidUtf8(name)) {
        return name.size();
    }
    std::size_t units = 0;
    for (const char c : name) {
        const auto b = static_cast<unsigned char>(c);
        if ((b & 0xC0) != 0x80) {
            units += b >= 0xF0 ? 2 : 1;
        }
    }
    return units;
}

// Errors of a write that may mean the file under the connection was damaged or replaced,
// rather than that the write was merely refused (locked, read only, disk full).
bool SuggestsDamage(int error) {
    switch (error & 0xFF) {
        case SQLITE_CORRUPT:
        case SQLITE_NOTADB:
        case SQLITE_ERROR:
        case SQLITE_SCHEMA:
        case SQLITE_IOERR:
        case SQLITE_CANTOPEN:
            return true;
        default:
            return false;
    }
}

bool ModifiedAfter(const fs::path& a, const fs::path& b) {
    struct stat sa {};
    struct stat sb {};
    if (::stat(a.c_str(), &sa) != 0 || ::stat(b.c_str(), &sb) != 0) {
        return false;
    }
    if (sa.st_mtim.tv_sec != sb.st_mtim.tv_sec) {
        return sa.st_mtim.tv_sec > sb.st_mtim.tv_sec;
    }
    return sa.st_mtim.tv_nsec > sb.st_mtim.tv_nsec;
}

}  // namespace

Hive::Hive(std::filesystem::path file) : file_(std::move(file)) {}
Hive::~Hive() = default;

fs::path Hive::LastGoodFile() const {
    return LastGoodCopyOf(file_);
}

// ---- State of the file ----

HiveState Hive::State() {
    Examine();
    return state_;
}

bool Hive::Damaged() {
    const HiveState state = State();
    return state == HiveState::DamagedFromCopy || state == HiveState::DamagedWithoutCopy;
}

std::string Hive::DamageReason() {
    return Damaged() ? damageReason_ : std::string();
}

std::string Hive::CopyProblem() {
    return State() == HiveState::DamagedWithoutCopy ? copyProblem_ : std::string();
}

std::string Hive::StateDescription() {
    const std::string name = file_.string();
    const std::string copy = LastGoodFile().string();
    switch (State()) {
        case HiveState::Fresh:
            return "The settings file " + name + " does not exist yet; the factory settings apply.";
        case HiveState::Good:
            return "The settings file " + name + " is in order.";
        case HiveState::DamagedFromCopy:
            return "The settings file " + name + " cannot be read: " + damageReason_ +
                   ". Its last good copy " + copy +
                   " is used instead, and no setting can be changed until the file is "
                   "repaired.";
        case HiveState::DamagedWithoutCopy:
            return "The settings file " + name + " cannot be read: " + damageReason_ +
                   "; its last good copy " + copy + " cannot serve either: " + copyProblem_ +
                   ". The built-in settings apply, and no setting can be changed until the "
                   "file is repaired.";
    }
    return {};
}

void Hive::Examine() {
    if (examined_ && state_ != HiveState::Fresh) {
        return;
    }
    if (examined_) {
        // A new install stays new until the file appears, made by this hive's first write
        // or by another program.
        std::error_code ec;
        if (fs::symlink_status(file_, ec).type() == fs::file_type::not_found) {
            return;
        }
    }
    Reexamine();
}

void Hive::Reexamine() {
    const bool wasFresh = !examined_ || state_ == HiveState::Fresh;
    const bool wasDamaged = examined_ && (state_ == HiveState::DamagedFromCopy ||
                                          state_ == HiveState::DamagedWithoutCopy);
    examined_ = true;
    db_.reset();
    snapshotDb_.reset();
    writable_ = false;
    if (wasDamaged) {
        // Once found damaged, the file stays out of use for the life of this hive, even if
        // it reads again later; only the copy is looked at anew.
        UseCopy();
        return;
    }
    HiveFileCheck live = CheckHiveFile(file_, HiveFileRole::Live);
    if (live.status == HiveFileStatus::Good) {
        state_ = HiveState::Good;
        db_ = std::move(live.db);
        writable_ = live.writable;
        RenewStaleCopy();
        return;
    }
    if (live.status == HiveFileStatus::Absent) {
        std::error_code ec;
        const bool copyThere =
            fs::symlink_status(LastGoodFile(), ec).type() != fs::file_type::not_found;
        if (wasFresh && !copyThere) {
            state_ = HiveState::Fresh;
            return;
        }
        // A hive that was there a moment ago, or whose last good copy is still there, did
        // not just get installed: someone removed it, and that must not reset the
        // settings (and the password) to the factory state.
        damageReason_ =
            wasFresh ? "it does not exist, but its last good copy does" : "it has disappeared";
    } else {
        damageReason_ = std::move(live.reason);
    }
    UseCopy();
}

void Hive::UseCopy() {
    db_.reset();
    snapshotDb_.reset();
    writable_ = false;
    HiveFileCheck copy = CheckHiveFile(LastGoodFile(), HiveFileRole::Copy);
    if (copy.status == HiveFileStatus::Good) {
        state_ = HiveState::DamagedFromCopy;
        db_ = std::move(copy.db);
        copyProblem_.clear();
        return;
    }
    state_ = HiveState::DamagedWithoutCopy;
    copyProblem_ =
        copy.status == HiveFileStatus::Absent ? "it does not exist" : std::move(copy.reason);
}

// A read failed on a file that passed its checks (and, for the hive itself, passed them
// once more): the file in use is taken for damaged.
void Hive::Escalate(std::string reason) {
    if (state_ == HiveState::Good) {
        state_ = HiveState::DamagedFromCopy;  // marks the hive damaged for UseCopy
        damageReason_ = std::move(reason);
        UseCopy();
    } else if (state_ == HiveState::DamagedFromCopy) {
        state_ = HiveState::DamagedWithoutCopy;
        copyProblem_ = std::move(reason);
        db_.reset();
    }
}

// ---- The last good copy ----

void Hive::RenewLastGoodCopy() {
    sqlite3* db = db_.get();
    if (!db || !writable_) {
        return;
    }
    // The write lock is held while the snapshot is taken and moved into place, so that two
    // programs writing the same hive cannot put an older snapshot over a newer one. The
    // snapshot itself needs a second connection: SQLite copies nothing from a connection
    // that is inside a write transaction.
    WriteTransaction lock(db);
    if (!lock.Open()) {
        // Another writer holds the lock; it renews the copy after its own commit, which
        // comes after ours.
        return;
    }
    if (!snapshotDb_) {
        sqlite3* raw = nullptr;
        const int rc = sqlite3_open_v2(file_.c_str(), &raw, SQLITE_OPEN_READONLY, nullptr);
        SqlitePtr snapshot(raw);
        if (rc != SQLITE_OK) {
            return;
        }
        sqlite3_busy_timeout(snapshot.get(), kHiveBusyTimeoutMs);
        snapshotDb_ = std::move(snapshot);
    }
    // A failed copy leaves the previous one, one write behind; the next write tries again.
    WriteHiveCopy(snapshotDb_.get(), file_, LastGoodFile());
}

// A copy that is missing, unusable, or older than the hive (a crash came between a commit
// and its copy, or the hive predates copies) is renewed as soon as the hive is found good.
void Hive::RenewStaleCopy() {
    if (!writable_) {
        return;
    }
    const fs::path copy = LastGoodFile();
    const HiveFileCheck check = CheckHiveFile(copy, HiveFileRole::Copy);
    if (check.status != HiveFileStatus::Good || ModifiedAfter(file_, copy)) {
        RenewLastGoodCopy();
    }
}

// ---- Reading and writing ----

template <class T, class Body>
T Hive::Read(T absent, Body&& body) {
    bool examinedAgain = false;
    while (true) {
        Examine();
        sqlite3* db = db_.get();
        if (!db) {
            return absent;
        }
        sqlError_ = SQLITE_OK;
        T result = body(db);
        if (sqlError_ == SQLITE_OK) {
            return result;
        }
        if (inBatch_) {
            // The batch's transaction lives on this connection; it must not be swapped
            // underneath it. The batch's own writes fail and roll it back.
            return absent;
        }
        const std::string message = sqlite3_errmsg(db);
        if (state_ == HiveState::Good && !examinedAgain) {
            // Perhaps the file was replaced under the open connection: look at it afresh.
            examinedAgain = true;
            Reexamine();
            continue;
        }
        // Failing for no reason the checks can find is failing all the same. The settings
        // (above all the password) must not fall back to their defaults because of it.
        Escalate("reading it failed (" + message + ")");
    }
}

sqlite3* Hive::WritableDb() {
    if (inBatch_) {
        return db_.get();
    }
    Examine();
    if (state_ == HiveState::Fresh) {
        if (!CreateHiveFile(file_)) {
            return nullptr;
        }
        Reexamine();
    }
    return state_ == HiveState::Good && writable_ ? db_.get() : nullptr;
}

template <class Body>
bool Hive::Write(Body&& body) {
    sqlite3* db = WritableDb();
    if (!db) {
        return false;
    }
    sqlError_ = SQLITE_OK;
    if (inBatch_) {
        // Inside a batch each write is a savepoint, so that a write that fails halfway
        // leaves nothing behind and the batch goes on.
        if (!Exec(db, "SAVEPOINT hive_write")) {
            return false;
        }
        const bool ok = body(db);
        if (!ok) {
            Exec(db, "ROLLBACK TO hive_write");
        }
        Exec(db, "RELEASE hive_write");
        return ok;
    }
    const sqlite3_int64 changesBefore = sqlite3_total_changes64(db);
    bool ok = false;
    {
        WriteTransaction tx(db);
        ok = tx.Open() && body(db) && tx.Commit();
    }
    if (!ok) {
        if (SuggestsDamage(sqlError_)) {
            Reexamine();
        }
        return false;
    }
    if (sqlite3_total_changes64(db) != changesBefore) {
        RenewLastGoodCopy();
    }
    return true;
}

Hive::Batch::Batch(Hive& hive) : hive_(hive) {
    if (hive_.inBatch_) {
        return;  // one batch at a time
    }
    sqlite3* db = hive_.WritableDb();
    if (db && Exec(db, "BEGIN IMMEDIATE")) {
        open_ = true;
        hive_.inBatch_ = true;
        changesBefore_ = sqlite3_total_changes64(db);
    }
}

Hive::Batch::~Batch() {
    if (open_) {
        Exec(hive_.db_.get(), "ROLLBACK");
        hive_.inBatch_ = false;
    }
}

bool Hive::Batch::Commit() {
    if (!open_) {
        return false;
    }
    open_ = false;
    hive_.inBatch_ = false;
    sqlite3* db = hive_.db_.get();
    if (!Exec(db, "COMMIT")) {
        Exec(db, "ROLLBACK");
        return false;
    }
    if (sqlite3_total_changes64(db) != changesBefore_) {
        hive_.RenewLastGoodCopy();
    }
    return true;
}

// ---- Names ----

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

std::optional<std::string> Hive::KeyLimitProblem(std::string_view key) {
    if (key.empty()) {
        return std::nullopt;
    }
    std::size_t depth = 0;
    for (std::string_view rest = key;;) {
        const auto separator = rest.find('\\');
        if (++depth > kMaxKeyDepth) {
            return "the key is nested deeper than " + std::to_string(kMaxKeyDepth) + " levels";
        }
        if (NameLength(rest.substr(0, separator)) > kMaxKeyPartLength) {
            return "a part of the key name is longer than " + std::to_string(kMaxKeyPartLength) +
                   " characters";
        }
        if (separator == std::string_view::npos) {
            return std::nullopt;
        }
        rest.remove_prefix(separator + 1);
    }
}

std::optional<std::string> Hive::ValueNameLimitProblem(std::string_view name) {
    if (NameLength(name) > kMaxValueNameLength) {
        return "the value name is longer than " + std::to_string(kMaxValueNameLength) +
               " characters";
    }
    return std::nullopt;
}

// ---- Keys and values ----

std::optional<std::string> Hive::StoredKeyPath(std::string_view key) {
    auto norm = NormalizeKey(key);
    if (!norm) {
        return std::nullopt;
    }
    if (norm->empty()) {
        return std::string();  // the root always exists, even in a hive not yet written
    }
    return Read(std::optional<std::string>(), [&](sqlite3* db) { return StoredPathIn(db, *norm); });
}

std::optional<std::string> Hive::StoredPathIn(sqlite3* db, const std::string& normalized) {
    if (normalized.empty()) {
        return std::string();
    }
    Statement st(db, "SELECT path FROM keys WHERE path = ?1", sqlError_);
    st.Bind(1, normalized);
    if (st.Step() != SQLITE_ROW) {
        return std::nullopt;
    }
    return st.Text(0);
}

bool Hive::KeyExists(std::string_view key) {
    return StoredKeyPath(key).has_value();
}

std::optional<std::string> Hive::EnsureKeyLocked(sqlite3* db, const std::string& key) {
    if (key.empty()) {
        return std::string();
    }
    // Walk up from the key to the first ancestor that exists, so that a key already there
    // costs one look-up and a new one only the inserts of its missing parents.
    std::vector<std::size_t> missingEnds;
    std::string existing;  // the stored path of that ancestor, "" for the root
    std::size_t end = key.size();
    {
        Statement find(db, "SELECT path FROM keys WHERE path = ?1", sqlError_);
        while (true) {
            find.Reset();
            find.Bind(1, std::string_view(key).substr(0, end));
            const int rc = find.Step();
            if (rc == SQLITE_ROW) {
                existing = find.Text(0);
                break;
            }
            if (rc != SQLITE_DONE) {
                return std::nullopt;
            }
            missingEnds.push_back(end);
            const auto separator = key.rfind('\\', end - 1);
            if (separator == std::string::npos) {
                end = 0;
                break;
            }
            end = separator;
        }
    }
    // New keys continue the stored case of the ancestor they hang from. Parents first, so
    // that every stored key has its whole chain.
    std::string parent = existing;
    Statement insert(db, "INSERT INTO keys(path, parent) VALUES(?1, ?2)", sqlError_);
    for (auto it = missingEnds.rbegin(); it != missingEnds.rend(); ++it) {
        std::string path = existing + key.substr(end, *it - end);
        insert.Reset();
        insert.Bind(1, path).Bind(2, parent);
        if (insert.Step() != SQLITE_DONE) {
            return std::nullopt;
        }
        parent = std::move(path);
    }
    return parent;
}

bool Hive::CreateKey(std::string_view key) {
    auto norm = NormalizeKey(key);
    if (!norm || KeyLimitProblem(*norm)) {
        return false;
    }
    return Write([&](sqlite3* db) { return EnsureKeyLocked(db, *norm).has_value(); });
}

std::optional<RegValue> Hive::QueryValue(std::string_view key, std::string_view name) {
    auto norm = NormalizeKey(key);
    if (!norm) {
        return std::nullopt;
    }
    return Read(std::optional<RegValue>(), [&](sqlite3* db) -> std::optional<RegValue> {
        if (!norm->empty()) {
            Statement st(db, "SELECT 1 FROM keys WHERE path = ?1", sqlError_);
            st.Bind(1, *norm);
            if (st.Step() != SQLITE_ROW) {
                return std::nullopt;
            }
        }
        Statement st(db, "SELECT name, type, data FROM vals WHERE key = ?1 AND name = ?2",
                     sqlError_);
        st.Bind(1, *norm).Bind(2, name);
        if (st.Step() != SQLITE_ROW) {
            return std::nullopt;
        }
        return RegValue{st.Text(0), static_cast<std::uint32_t>(st.Int(1)), st.Blob(2)};
    });
}

// Writes one value, replacing its type and data when the key already has a value of that
// name.
constexpr const char* kUpsertValueSql =
    "INSERT INTO vals(key, name, type, data) VALUES(?1, ?2, ?3, ?4) "
    "ON CONFLICT(key, name) DO UPDATE SET type = excluded.type, data = excluded.data";

bool Hive::SetValue(std::string_view key, std::string_view name, std::uint32_t type,
                    const Bytes& data, bool createKey) {
    auto norm = NormalizeKey(key);
    if (!norm || KeyLimitProblem(*norm) || ValueNameLimitProblem(name)) {
        return false;
    }
    return Write([&](sqlite3* db) {
        std::optional<std::string> storedKey;
        if (createKey) {
            storedKey = EnsureKeyLocked(db, *norm);
        } else {
            storedKey = StoredPathIn(db, *norm);
        }
        if (!storedKey) {
            return false;
        }
        Statement st(db, kUpsertValueSql, sqlError_);
        st.Bind(1, *storedKey).Bind(2, name).Bind(3, static_cast<std::int64_t>(type)).Bind(4, data);
        return st.Step() == SQLITE_DONE;
    });
}

bool Hive::SetValues(std::string_view key, const std::vector<RegValue>& values) {
    auto norm = NormalizeKey(key);
    if (!norm || KeyLimitProblem(*norm)) {
        return false;
    }
    for (const RegValue& value : values) {
        if (ValueNameLimitProblem(value.name)) {
            return false;
        }
    }
    return Write([&](sqlite3* db) {
        const std::optional<std::string> storedKey = EnsureKeyLocked(db, *norm);
        if (!storedKey) {
            return false;
        }
        Statement st(db, kUpsertValueSql, sqlError_);
        for (const RegValue& value : values) {
            st.Reset();
            st.Bind(1, *storedKey)
                .Bind(2, value.name)
                .Bind(3, static_cast<std::int64_t>(value.type))
                .Bind(4, value.data);
            if (st.Step() != SQLITE_DONE) {
                return false;
            }
        }
        return true;
    });
}

bool Hive::DeleteValue(std::string_view key, std::string_view name) {
    auto norm = NormalizeKey(key);
    if (!norm) {
        return false;
    }
    return Write([&](sqlite3* db) {
        Statement st(db, "DELETE FROM vals WHERE key = ?1 AND name = ?2", sqlError_);
        st.Bind(1, *norm).Bind(2, name);
        return st.Step() == SQLITE_DONE && sqlite3_changes(db) > 0;
    });
}

bool Hive::DeleteKey(std::string_view key) {
    auto norm = NormalizeKey(key);
    if (!norm || norm->empty()) {
        return false;
    }
    return Write([&](sqlite3* db) {
        {
            Statement st(db, "SELECT 1 FROM keys WHERE parent = ?1 LIMIT 1", sqlError_);
            st.Bind(1, *norm);
            if (st.Step() != SQLITE_DONE) {
                return false;  // has subkeys, or the query failed
            }
        }
        Statement delKey(db, "DELETE FROM keys WHERE path = ?1", sqlError_);
        delKey.Bind(1, *norm);
        if (delKey.Step() != SQLITE_DONE || sqlite3_changes(db) == 0) {
            return false;
        }
        Statement delVals(db, "DELETE FROM vals WHERE key = ?1", sqlError_);
        delVals.Bind(1, *norm);
        return delVals.Step() == SQLITE_DONE;
    });
}

bool Hive::DeleteTree(std::string_view key) {
    auto norm = NormalizeKey(key);
    if (!norm || norm->empty()) {
        return false;
    }
    return Write([&](sqlite3* db) {
        const std::string below = LikeEscape(*norm) + "\\%";
        Statement delKeys(db, "DELETE FROM keys WHERE path = ?1 OR path LIKE ?2 ESCAPE '!'",
                          sqlError_);
        delKeys.Bind(1, *norm).Bind(2, below);
        if (delKeys.Step() != SQLITE_DONE || sqlite3_changes(db) == 0) {
            return false;
        }
        Statement delVals(db, "DELETE FROM vals WHERE key = ?1 OR key LIKE ?2 ESCAPE '!'",
                          sqlError_);
        delVals.Bind(1, *norm).Bind(2, below);
        return delVals.Step() == SQLITE_DONE;
    });
}

std::optional<std::vector<RegValue>> Hive::EnumValues(std::string_view key) {
    auto norm = NormalizeKey(key);
    if (!norm) {
        return std::nullopt;
    }
    using Result = std::optional<std::vector<RegValue>>;
    // The root exists even in a hive that has no file yet.
    const Result absent = norm->empty() ? Result(std::vector<RegValue>{}) : Result();
    return Read(absent, [&](sqlite3* db) -> Result {
        const std::optional<std::string> stored = StoredPathIn(db, *norm);
        if (!stored) {
            return std::nullopt;
        }
        std::vector<RegValue> values;
        Statement st(db, "SELECT name, type, data FROM vals WHERE key = ?1 ORDER BY id", sqlError_);
        st.Bind(1, *stored);
        while (st.Step() == SQLITE_ROW) {
            values.push_back({st.Text(0), static_cast<std::uint32_t>(st.Int(1)), st.Blob(2)});
        }
        return values;
    });
}

std::optional<std::vector<std::string>> Hive::EnumSubkeys(std::string_view key) {
    auto norm = NormalizeKey(key);
    if (!norm) {
        return std::nullopt;
    }
    using Result = std::optional<std::vector<std::string>>;
    const Result absent = norm->empty() ? Result(std::vector<std::string>{}) : Result();
    return Read(absent, [&](sqlite3* db) -> Result {
        const std::optional<std::string> stored = StoredPathIn(db, *norm);
        if (!stored) {
            return std::nullopt;
        }
        std::vector<std::string> names;
        Statement st(db, "SELECT path FROM keys WHERE parent = ?1 ORDER BY path COLLATE NOCASE",
                     sqlError_);
        st.Bind(1, *stored);
        while (st.Step() == SQLITE_ROW) {
            names.push_back(LastComponent(st.Text(0)));
        }
        return names;
    });
}

}  // namespace vz
