#include "popups/SiteLists.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <utility>

#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

#include "core/TextFiles.h"
#include "popups/KeywordMatcher.h"

namespace vz {

namespace {

constexpr std::string_view kOwnSiteMark = "kestralwick";

// Lists up to this size get their automaton at once, on the thread that asks: it takes
// well under a millisecond, less than starting a thread.
constexpr std::size_t kBuildInPlaceLimit = 2000;

// An empty entry would be a substring of every URL, so one stray empty line would block
// or allow everything. Files never yield one (empty lines are skipped on loading), but a
// list edited in the window could, and an empty keyword means nothing to the administrator.
bool ContainsAnyEntry(std::string_view url, const std::vector<std::string>& entries) {
    return std::any_of(entries.begin(), entries.end(), [&](const std::string& entry) {
        return !entry.empty() && url.find(entry) != std::string_view::npos;
    });
}

void SaveOrDelete(const SiteList& list, const std::string& path) {
    if (!list.empty()) {
        SaveListBoxToFile(list.Entries(), path);
    } else if (FileExists(path)) {
        DeleteFile(path);
    }
}

}  // namespace

// The automaton of one list as the worker thread hands it over. Only the list's own thread
// starts builds, one at a time; the worker only publishes its result.
struct KeywordBuild {
    std::mutex mutex;
    std::condition_variable finished;
    std::shared_ptr<const KeywordMatcher> matcher;
    std::uint64_t matcherStamp = 0;
    bool building = false;
    std::uint64_t buildingStamp = 0;
};

// ---- SiteList ----------------------------------------------------------------------------

std::uint64_t SiteList::NextStamp() {
    static std::atomic<std::uint64_t> last{0};
    return ++last;
}

SiteList::SiteList() : stamp_(NextStamp()) {}

SiteList::SiteList(std::vector<std::string> entries)
    : entries_(std::make_shared<std::vector<std::string>>(std::move(entries))),
      stamp_(NextStamp()) {}

SiteList::SiteList(std::initializer_list<std::string> entries)
    : SiteList(std::vector<std::string>(entries)) {}

// A copy shares the entries until either list changes, and may use the automaton already
// built for them; its builds are its own from then on.
SiteList::SiteList(const SiteList& other)
    : entries_(other.entries_),
      index_(other.index_),
      indexed_(other.indexed_),
      stamp_(other.stamp_),
      matcher_(other.matcher_),
      matcherStamp_(other.matcherStamp_) {}

SiteList::SiteList(SiteList&& other) noexcept
    : entries_(std::move(other.entries_)),
      index_(std::move(other.index_)),
      indexed_(other.indexed_),
      stamp_(other.stamp_),
      matcher_(std::move(other.matcher_)),
      matcherStamp_(other.matcherStamp_),
      build_(std::move(other.build_)) {
    other.entries_.reset();
    other.index_.Clear();
    other.indexed_ = false;
    other.Changed();
}

SiteList& SiteList::operator=(const SiteList& other) {
    if (this != &other) {
        SiteList copy(other);
        *this = std::move(copy);
    }
    return *this;
}

SiteList& SiteList::operator=(SiteList&& other) noexcept {
    if (this != &other) {
        entries_ = std::move(other.entries_);
        index_ = std::move(other.index_);
        indexed_ = other.indexed_;
        stamp_ = other.stamp_;
        matcher_ = std::move(other.matcher_);
        matcherStamp_ = other.matcherStamp_;
        build_ = std::move(other.build_);
        other.entries_.reset();
        other.index_.Clear();
        other.indexed_ = false;
        other.Changed();
    }
    return *this;
}

SiteList::~SiteList() = default;

const std::vector<std::string>& SiteList::Entries() const {
    static const std::vector<std::string> kNone;
    return entries_ ? *entries_ : kNone;
}

std::vector<std::string>& SiteList::Own() {
    // A worker that lets go at this moment may leave a needless copy, never a shared
    // change: once the count reads 1, nobody else can take the entries again.
    if (!entries_) {
        entries_ = std::make_shared<std::vector<std::string>>();
    } else if (entries_.use_count() > 1) {
        entries_ = std::make_shared<std::vector<std::string>>(*entries_);
    }
    return *entries_;
}

void SiteList::Changed() {
    stamp_ = NextStamp();
}

void SiteList::push_back(std::string entry) {
    std::vector<std::string>& entries = Own();
    entries.push_back(std::move(entry));
    if (indexed_) {
        index_.Added(entries, entries.size() - 1);
    }
    Changed();
}

void SiteList::RemoveAt(const std::vector<int>& increasingPositions) {
    if (increasingPositions.empty()) {
        return;
    }
    std::vector<std::string>& entries = Own();
    // One pass that closes the gaps, rather than one erase per entry, which would move the
    // tail of a long list once for every selected entry.
    std::size_t kept = static_cast<std::size_t>(increasingPositions.front());
    std::size_t next = 0;
    for (std::size_t i = kept; i < entries.size(); ++i) {
        if (next < increasingPositions.size() &&
            static_cast<std::size_t>(increasingPositions[next]) == i) {
            ++next;
            continue;
        }
        entries[kept++] = std::move(entries[i]);
    }
    entries.resize(kept);
    if (indexed_) {
        index_.Rebuild(entries);
    }
    Changed();
}

void SiteList::clear() {
    entries_.reset();
    index_.Clear();
    indexed_ = true;
    Changed();
}

void SiteList::PrepareLookup() const {
    if (!indexed_) {
        index_.Rebuild(Entries());
        indexed_ = true;
    }
}

long SiteList::Find(const std::string& key) const {
    PrepareLookup();
    return index_.Find(Entries(), key);
}

KeywordBuild& SiteList::Build() const {
    if (!build_) {
        build_ = std::make_shared<KeywordBuild>();
    }
    return *build_;
}

const KeywordMatcher* SiteList::CurrentMatcher() const {
    if (matcher_ && matcherStamp_ == stamp_) {
        return matcher_.get();
    }
    if (!build_) {
        return nullptr;
    }
    std::lock_guard<std::mutex> lock(build_->mutex);
    if (build_->matcher && build_->matcherStamp == stamp_) {
        matcher_ = build_->matcher;
        matcherStamp_ = stamp_;
        return matcher_.get();
    }
    return nullptr;
}

void SiteList::PrepareKeywordTest() const {
    if (CurrentMatcher()) {
        return;
    }
    if (size() <= kBuildInPlaceLimit) {
        matcher_ = std::make_shared<const KeywordMatcher>(Entries());
        matcherStamp_ = stamp_;
        return;
    }
    KeywordBuild& build = Build();
    {
        std::lock_guard<std::mutex> lock(build.mutex);
        // One build at a time: a build for older entries is left to finish, and the next
        // check after it starts the one for the current entries.
        if (build.building) {
            return;
        }
        build.building = true;
        build.buildingStamp = stamp_;
    }
    // The worker shares the entries, which a change of the list copies before changing;
    // the result of a build for entries that have changed since is simply not used.
    std::shared_ptr<const std::vector<std::string>> entries = entries_;
    std::thread([shared = build_, entries = std::move(entries), stamp = stamp_] {
        // The build must not compete with the start-up it runs beside (the first page, the
        // web process starting): it takes what the processors leave. Until it is done, the
        // checks walk the list, so a slow build costs time per check, never a wrong verdict.
        setpriority(PRIO_PROCESS, static_cast<id_t>(syscall(SYS_gettid)), 19);
        auto matcher = std::make_shared<const KeywordMatcher>(*entries);
        std::lock_guard<std::mutex> lock(shared->mutex);
        shared->matcher = std::move(matcher);
        shared->matcherStamp = stamp;
        shared->building = false;
        shared->finished.notify_all();
    }).detach();
}

void SiteList::WaitForKeywordTest() const {
    while (!CurrentMatcher()) {
        PrepareKeywordTest();
        if (CurrentMatcher()) {
            return;
        }
        std::unique_lock<std::mutex> lock(build_->mutex);
        build_->finished.wait(lock, [&] { return !build_->building; });
    }
}

bool SiteList::KeywordTestReady() const {
    return CurrentMatcher() != nullptr;
}

bool SiteList::ContainsKeyword(std::string_view text) const {
    if (const KeywordMatcher* matcher = CurrentMatcher()) {
        return matcher->FoundIn(text);
    }
    PrepareKeywordTest();
    if (const KeywordMatcher* matcher = CurrentMatcher()) {
        return matcher->FoundIn(text);
    }
    return ContainsAnyEntry(text, Entries());
}

// ---- Files and lookups -------------------------------------------------------------------

SiteLists LoadSiteLists(const SiteListPaths& paths) {
    std::vector<std::string> allowed;
    std::vector<std::string> disallowed;
    LoadListBoxFromFile(allowed, paths.allowed, false);
    LoadListBoxFromFile(disallowed, paths.disallowed, false);
    return SiteLists{SiteList(std::move(allowed)), SiteList(std::move(disallowed))};
}

void SaveSiteLists(const SiteLists& lists, const SiteListPaths& paths) {
    SaveOrDelete(lists.allowed, paths.allowed);
    SaveOrDelete(lists.disallowed, paths.disallowed);
}

long FindSite(const SiteList& list, const std::string& key) {
    return list.Find(key);
}

PopupSiteClass ClassifyPopupSite(const SiteLists& popupCopy, const std::string& key) {
    if (FindSite(popupCopy.allowed, key) >= 0) {
        return PopupSiteClass::Allowed;
    }
    if (FindSite(popupCopy.disallowed, key) >= 0) {
        return PopupSiteClass::Disallowed;
    }
    return PopupSiteClass::Unknown;
}

const SiteList& KeywordListOf(const SiteLists& blockCopy, UrlBlockMode mode) {
    return mode == UrlBlockMode::BlockListed ? blockCopy.disallowed : blockCopy.allowed;
}

bool IsUrlBlocked(const std::string& url, const SiteLists& blockCopy, UrlBlockMode mode) {
    if (url.find(kOwnSiteMark) != std::string::npos) {
        return false;
    }
    const bool listed = KeywordListOf(blockCopy, mode).ContainsKeyword(url);
    return mode == UrlBlockMode::BlockListed ? listed : !listed;
}

UrlBlockMode UrlBlockModeFromSetting(const std::string& value) {
    return value == "0" ? UrlBlockMode::AllowListed : UrlBlockMode::BlockListed;
}

std::string UrlBlockModeSetting(UrlBlockMode mode) {
    return mode == UrlBlockMode::AllowListed ? "0" : "1";
}

}  // namespace vz
