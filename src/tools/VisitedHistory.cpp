/*
 * Keeps a newest-first list of visited http and https addresses in an SQLite table, one row per
 * address, with a rising sequence number marking its age. The constructor opens the file at the
 * given path, or falls back to an in-memory database. It then resumes the counter from the largest
 * stored sequence so that new visits sort above saved ones. Record upserts the address with the
 * next number and trims to the limit between BEGIN and COMMIT. Addresses, Remove and Clear read or
 * delete rows, and all of them do nothing when no database is open.
 */
#include "tools/VisitedHistory.h"

#include <glib.h>
#include <sqlite3.h>

#include <system_error>

namespace vz {

namespace {

// url is the key, so a second visit to an address updates its row instead of adding one; the index
// on seq serves the newest-first listing and the trim in Record.
constexpr const char* kSchema =
    "CREATE TABLE IF NOT EXISTS visited(url TEXT PRIMARY KEY NOT NULL, seq INTEGER NOT NULL);"
    "CREATE INDEX IF NOT EXISTS visited_seq ON visited(seq);";

// A prepared statement that is finalized however the scope is left.
class Stmt {
  public:
    // When preparing fails, sqlite3_prepare_v2 leaves stmt_ null, operator bool turns false, and
    // callers skip stepping.
    Stmt(sqlite3* db, const char* sql) { sqlite3_prepare_v2(db, sql, -1, &stmt_, nullptr); }
    // sqlite3_finalize accepts a null statement, so a failed prepare needs no special case here.
    ~Stmt() { sqlite3_finalize(stmt_); }
    Stmt(const Stmt&) = delete;
    Stmt& operator=(const Stmt&) = delete;
    explicit operator bool() const { return stmt_ != nullptr; }
    sqlite3_stmt* get() const { return stmt_; }

  private:
    sqlite3_stmt* stmt_ = nullptr;
};

}  // namespace

VisitedHistory::VisitedHistory(const std::filesystem::path& path, std::size_t limit)
    : limit_(limit) {
    if (!path.empty()) {
        // persistent_ is true only when the file opened and passed OpenAt's checks; otherwise the
        // in-memory database below is used.
        persistent_ = OpenAt(path.string());
    }
    if (!persistent_) {
        OpenAt(":memory:");
    }
    if (db_) {
        // Resuming from the highest stored seq keeps new visits above saved ones; an empty table
        // gives 0, so the first Record uses seq 1.
        Stmt max(db_, "SELECT COALESCE(MAX(seq), 0) FROM visited");
        if (max && sqlite3_step(max.get()) == SQLITE_ROW) {
            counter_ = sqlite3_column_int64(max.get(), 0);
        }
    }
}

VisitedHistory::~VisitedHistory() {
    sqlite3_close(db_);
}

bool VisitedHistory::OpenAt(const std::string& file) {
    // Missing parent folders are made first so that SQLITE_OPEN_CREATE can create the file; a
    // failure here is ignored and shows up as a failed open.
    if (file != ":memory:") {
        std::error_code ec;
        std::filesystem::create_directories(std::filesystem::path(file).parent_path(), ec);
    }
    sqlite3* raw = nullptr;
    if (sqlite3_open_v2(file.c_str(), &raw, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr) !=
        SQLITE_OK) {
        // sqlite3_open_v2 can hand back a handle even when it fails, so it is closed here as well.
        sqlite3_close(raw);
        return false;
    }
    // A file that is not a database, or a database of something else, is not ours to
    // change: it stays as it is.
    char* error = nullptr;
    if (sqlite3_exec(raw, kSchema, nullptr, nullptr, &error) != SQLITE_OK) {
        sqlite3_free(error);
        sqlite3_close(raw);
        return false;
    }
    {
        // Preparing this query checks that the table has both url and seq columns before the
        // handle is adopted.
        Stmt probe(raw, "SELECT url, seq FROM visited LIMIT 1");
        if (!probe) {
            sqlite3_close(raw);
            return false;
        }
    }
    // Only after every check does the new handle replace the old one, so a failed open leaves db_
    // as it was.
    sqlite3_close(db_);
    db_ = raw;
    return true;
}

void VisitedHistory::Exec(const char* sql) const {
    if (db_) {
        sqlite3_exec(db_, sql, nullptr, nullptr, nullptr);
    }
}

void VisitedHistory::Record(const std::string& url) {
    // Only web pages are visits: the kiosk's own pages and blank pages are not.
    const bool web = g_ascii_strncasecmp(url.c_str(), "http://", 7) == 0 ||
                     g_ascii_strncasecmp(url.c_str(), "https://", 8) == 0;
    if (!db_ || !web) {
        return;
    }
    // The upsert and the trim go between BEGIN and COMMIT, so both are written together.
    Exec("BEGIN IMMEDIATE");
    {
        Stmt upsert(db_,
                    "INSERT INTO visited(url, seq) VALUES(?1, ?2) "
                    "ON CONFLICT(url) DO UPDATE SET seq = excluded.seq");
        if (upsert) {
            sqlite3_bind_text(upsert.get(), 1, url.data(), static_cast<int>(url.size()),
                              SQLITE_TRANSIENT);
            // With counter_ at 41 the address gets seq 42 and becomes the newest, whether it was
            // new or already listed.
            sqlite3_bind_int64(upsert.get(), 2, ++counter_);
            sqlite3_step(upsert.get());
        }
        // Keeps the limit_ highest seq values: with limit 5000 and 5001 rows, only the row with
        // the lowest seq is deleted.
        Stmt trim(db_,
                  "DELETE FROM visited WHERE seq NOT IN "
                  "(SELECT seq FROM visited ORDER BY seq DESC LIMIT ?1)");
        if (trim) {
            sqlite3_bind_int64(trim.get(), 1, static_cast<sqlite3_int64>(limit_));
            sqlite3_step(trim.get());
        }
    }
    Exec("COMMIT");
}

std::vector<std::string> VisitedHistory::Addresses() const {
    std::vector<std::string> urls;
    if (!db_) {
        return urls;
    }
    Stmt list(db_, "SELECT url FROM visited ORDER BY seq DESC");
    while (list && sqlite3_step(list.get()) == SQLITE_ROW) {
        const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(list.get(), 0));
        // A NULL column value becomes an empty string rather than a null pointer in the string.
        urls.emplace_back(text ? text : "");
    }
    return urls;
}

bool VisitedHistory::Remove(const std::string& url) {
    if (!db_) {
        return false;
    }
    Stmt remove(db_, "DELETE FROM visited WHERE url = ?1");
    if (!remove) {
        return false;
    }
    sqlite3_bind_text(remove.get(), 1, url.data(), static_cast<int>(url.size()), SQLITE_TRANSIENT);
    // True only when the statement completed and actually deleted a row; an address not in the
    // table gives false.
    return sqlite3_step(remove.get()) == SQLITE_DONE && sqlite3_changes(db_) > 0;
}

void VisitedHistory::Clear() {
    Exec("DELETE FROM visited");
}

}  // namespace vz
