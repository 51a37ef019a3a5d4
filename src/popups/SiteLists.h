#pragma once

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "popups/SiteListIndex.h"

namespace vz {

class KeywordMatcher;
struct KeywordBuild;

// One site list: its entries in list order, with what makes the two lookups independent of
// the list's length. A case-folded hash index beside the entries answers the popup lookup,
// and a keyword automaton the URL keyword test. Every change goes through the list's own
// operations, which keep the index current (once it is built) and mark the automaton
// stale; the entries are read-only from outside.
class SiteList {
  public:
    using value_type = std::string;
    using const_iterator = std::vector<std::string>::const_iterator;
    using iterator = const_iterator;

    SiteList();
    // A list is its entries, so a vector of them may stand for one.
    SiteList(std::vector<std::string> entries);  // NOLINT(google-explicit-constructor)
    SiteList(std::initializer_list<std::string> entries);
    SiteList(const SiteList& other);
    SiteList(SiteList&& other) noexcept;
    SiteList& operator=(const SiteList& other);
    SiteList& operator=(SiteList&& other) noexcept;
    ~SiteList();

    const std::vector<std::string>& Entries() const;
    std::size_t size() const { return Entries().size(); }
    bool empty() const { return Entries().empty(); }
    const std::string& operator[](std::size_t index) const { return Entries()[index]; }
    const_iterator begin() const { return Entries().begin(); }
    const_iterator end() const { return Entries().end(); }

    void push_back(std::string entry);
    // Removes the entries at the given positions, which must be increasing and inside the
    // list.
    void RemoveAt(const std::vector<int>& increasingPositions);
    void clear();

    // Index of the first entry equal to key as a whole, ignoring case; -1 when there is
    // none or key is empty.
    long Find(const std::string& key) const;
    // Builds the index now rather than at the first lookup. A list that is never looked up
    // (the block copy, unless its editor adds an entry) never pays for one.
    void PrepareLookup() const;

    // True when a non-empty entry occurs in text, case-sensitively. While the automaton for
    // the current entries is still being built on a worker thread, the entries are walked
    // instead, so a check never waits for a build.
    bool ContainsKeyword(std::string_view text) const;
    // Starts building the automaton for the current entries, so that it is ready by the
    // time the first check comes. A large list is built on a worker thread.
    void PrepareKeywordTest() const;
    // Waits until the automaton for the current entries is ready (for tests and benchmarks;
    // the program never waits).
    void WaitForKeywordTest() const;
    // Whether the next check uses the automaton rather than the walk.
    bool KeywordTestReady() const;

    friend bool operator==(const SiteList& a, const SiteList& b) {
        return a.Entries() == b.Entries();
    }
    friend bool operator==(const SiteList& a, const std::vector<std::string>& b) {
        return a.Entries() == b;
    }

  private:
    // A new stamp for every new content: two lists with the same stamp hold the same
    // entries (a copy keeps the stamp), so an automaton built for a stamp fits every list
    // that carries it.
    static std::uint64_t NextStamp();
    // The entries for a change: shared entries are copied first.
    std::vector<std::string>& Own();
    void Changed();
    const KeywordMatcher* CurrentMatcher() const;
    KeywordBuild& Build() const;

    // Shared, never changed while shared: with copies of the list (until one of them
    // changes) and with a worker thread building the automaton, which so needs no copy of
    // its own. Null for an empty list.
    std::shared_ptr<std::vector<std::string>> entries_;
    // Built at the first lookup, then kept current by every change.
    mutable SiteListIndex index_;
    mutable bool indexed_ = false;
    std::uint64_t stamp_;
    // The automaton in use and the stamp it was built for; read on the user-interface
    // thread only, so checks need no lock.
    mutable std::shared_ptr<const KeywordMatcher> matcher_;
    mutable std::uint64_t matcherStamp_ = 0;
    // Shared with a worker thread while it builds.
    mutable std::shared_ptr<KeywordBuild> build_;
};

// The allowed and disallowed site lists ("allowed.txt", "disallowed.txt"). The popup
// options and the URL block options each hold a copy of their own; the copies are plain
// values, and the window that saves last decides what the files hold.
struct SiteLists {
    SiteList allowed;
    SiteList disallowed;
};

struct SiteListPaths {
    std::string allowed;
    std::string disallowed;
};

// Reads both files; a missing or unreadable file gives an empty list, and empty lines are
// skipped.
SiteLists LoadSiteLists(const SiteListPaths& paths);
// Writes both files. An empty list is stored as an absent file, so an empty list deletes
// its file.
void SaveSiteLists(const SiteLists& lists, const SiteListPaths& paths);

// Index of the first entry equal to key as a whole, ignoring case; -1 when there is none
// or key is empty. This is how popup sites are matched.
long FindSite(const SiteList& list, const std::string& key);

enum class PopupSiteClass { Allowed, Disallowed, Unknown };
// The allowed list is asked first, so a site in both lists is allowed.
PopupSiteClass ClassifyPopupSite(const SiteLists& popupCopy, const std::string& key);

// The two options of the URL block window, numbered as their buttons: 0 "Allow these
// URLs", 1 "Do not allow these URLs".
enum class UrlBlockMode { AllowListed = 0, BlockListed = 1 };

// True when the URL is to be refused. Entries are keywords found anywhere in the URL,
// case-sensitively. Addresses containing "kestralwick" are never blocked, so that the
// kiosk's own home page stays reachable whatever the lists say.
bool IsUrlBlocked(const std::string& url, const SiteLists& blockCopy, UrlBlockMode mode);
// The list the keyword test of the mode reads.
const SiteList& KeywordListOf(const SiteLists& blockCopy, UrlBlockMode mode);

// The "URL_BLOCK" setting: "0" is the allow-list mode, any other value the block-list mode.
UrlBlockMode UrlBlockModeFromSetting(const std::string& value);
std::string UrlBlockModeSetting(UrlBlockMode mode);

}  // namespace vz
