#pragma once

#include <cstddef>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

struct sqlite3;

namespace vz {

// The pages the kiosk has shown, one record per address, newest first. The engine keeps no
// history that a program can list, so the kiosk keeps its own beside the engine's website
// data, where the cache window lists it and removes from it.
class VisitedHistory {
  public:
    // How many addresses are kept; the oldest go first. A kiosk runs for months, and the
    // list must stay quick to read and to show.
    static constexpr std::size_t kDefaultLimit = 5000;

    // A history in the SQLite file at path, made when missing. An empty path keeps the
    // history in memory only. A file that exists but is no history database (or cannot be
    // opened) is left as it is, and the history runs in memory for this run.
    explicit VisitedHistory(const std::filesystem::path& path = {},
                            std::size_t limit = kDefaultLimit);
    ~VisitedHistory();
    VisitedHistory(const VisitedHistory&) = delete;
    VisitedHistory& operator=(const VisitedHistory&) = delete;

    // Records a visit to a web page (http or https): a new address is added, a known one
    // becomes the newest. Other addresses are no visits and are not recorded.
    void Record(const std::string& url);
    // The addresses, newest first.
    std::vector<std::string> Addresses() const;
    // Removes one address; false when it was not there.
    bool Remove(const std::string& url);
    void Clear();
    // Whether the history is kept in a file (false: in memory only).
    bool Persistent() const { return persistent_; }

  private:
    bool OpenAt(const std::string& file);
    void Exec(const char* sql) const;

    sqlite3* db_ = nullptr;
    std::size_t limit_;
    long long counter_ = 0;
    bool persistent_ = false;
};

}  // namespace vz
