/*
 * Indexes a site list by case-folded text with an open-addressing hash table and linear probing.
 * Each slot holds a 32-bit hash and the entry's position plus one. The table size is a power of
 * two and is kept at least twice the number of slots in use, so every probe reaches a free slot.
 * Duplicate folded entries keep only their first position. FoldCase uses GLib's Unicode case
 * folding for valid non-ASCII UTF-8 and ASCII lowering for all other text.
 */
#include "popups/SiteListIndex.h"

#include <glib.h>

#include <algorithm>
#include <memory>

#include "core/TextCodec.h"

namespace vz {

namespace {

struct GFreeDeleter {
    void operator()(gchar* text) const { g_free(text); }
};

// The 64-bit FNV-1a offset basis and prime; HashBytes applies them byte by byte.
constexpr std::uint64_t kFnvOffset = 14695981039346656037ull;
constexpr std::uint64_t kFnvPrime = 1099511628211ull;
constexpr std::size_t kSmallestTable = 16;

bool IsAscii(char c) {
    return static_cast<unsigned char>(c) < 0x80;
}

std::uint64_t HashBytes(std::string_view bytes) {
    std::uint64_t hash = kFnvOffset;
    for (const char c : bytes) {
        hash = (hash ^ static_cast<unsigned char>(c)) * kFnvPrime;
    }
    return hash;
}

// The hash of the folded text. Site names are nearly always ASCII, where folding is
// lowering the letters, so that case is hashed on the fly with no folded copy made.
std::uint32_t FoldedHash(std::string_view text) {
    std::uint64_t hash = kFnvOffset;
    for (const char c : text) {
        if (!IsAscii(c)) {
            // Folding non-ASCII text can change its length, so the partial hash is discarded and
            // the whole folded text is hashed again.
            hash = HashBytes(FoldCase(text));
            break;
        }
        hash = (hash ^ static_cast<unsigned char>(g_ascii_tolower(c))) * kFnvPrime;
    }
    // The high half: the low bits of the slot number come from the low half.
    return static_cast<std::uint32_t>(hash >> 32) ^ static_cast<std::uint32_t>(hash);
}

// Whether text folds to folded (a text already folded).
bool FoldsTo(std::string_view text, std::string_view folded) {
    // Lowering ASCII keeps the length, so matching sizes and lowering byte by byte is enough.
    if (std::all_of(text.begin(), text.end(), IsAscii)) {
        return text.size() == folded.size() &&
               std::equal(text.begin(), text.end(), folded.begin(),
                          [](char a, char b) { return g_ascii_tolower(a) == b; });
    }
    return FoldCase(text) == folded;
}

std::size_t TableSizeFor(std::size_t count) {
    std::size_t size = kSmallestTable;
    // The smallest power of two from 16 that is at least twice count. Example: 10 gives 16, which
    // is below 20, so 32.
    while (size < count * 2) {
        size *= 2;
    }
    return size;
}

}  // namespace

std::string FoldCase(std::string_view text) {
    // The GLib case fold needs valid UTF-8, and its result is read only up to its first NUL, so
    // these cases are lowered byte by byte.
    if (std::all_of(text.begin(), text.end(), IsAscii) || !IsValidUtf8(text) ||
        text.find('\0') != std::string_view::npos) {
        std::string folded(text);
        std::transform(folded.begin(), folded.end(), folded.begin(),
                       [](char c) { return g_ascii_tolower(c); });
        return folded;
    }
    std::unique_ptr<gchar, GFreeDeleter> folded(
        g_utf8_casefold(text.data(), static_cast<gssize>(text.size())));
    return std::string(folded.get());
}

void SiteListIndex::Rebuild(const std::vector<std::string>& entries) {
    // Sized for one more entry than the list holds, so the next Added can insert without
    // rebuilding.
    slots_.assign(TableSizeFor(entries.size() + 1), Slot{0, 0});
    count_ = 0;
    for (std::size_t position = 0; position < entries.size(); ++position) {
        Insert(entries, position);
    }
}

void SiteListIndex::Added(const std::vector<std::string>& entries, std::size_t position) {
    // Keeps the load at half or less. Example: with 16 slots and 8 used, 9 times 2 is 18, which is
    // above 16, so the table is rebuilt at 32 slots.
    if ((count_ + 1) * 2 > slots_.size()) {
        Rebuild(entries);
        return;
    }
    Insert(entries, position);
}

void SiteListIndex::Clear() {
    slots_.clear();
    slots_.shrink_to_fit();
    count_ = 0;
}

void SiteListIndex::Insert(const std::vector<std::string>& entries, std::size_t position) {
    const std::string& entry = entries[position];
    const std::uint32_t hash = FoldedHash(entry);
    const std::size_t mask = slots_.size() - 1;
    std::string folded;
    // The mask works because the size is a power of two. The loop ends because a free slot always
    // exists.
    for (std::size_t slot = hash & mask;; slot = (slot + 1) & mask) {
        Slot& s = slots_[slot];
        if (s.entry == 0) {
            s = Slot{hash, static_cast<std::uint32_t>(position + 1)};
            ++count_;
            return;
        }
        if (s.hash == hash) {
            // The entry is folded only when hashes collide, and at most once.
            if (folded.empty()) {
                folded = FoldCase(entry);
            }
            // An equal entry further up the list keeps its place as the first.
            if (FoldsTo(entries[s.entry - 1], folded)) {
                // The later duplicate is not stored and count_ stays the same.
                return;
            }
        }
    }
}

long SiteListIndex::Find(const std::vector<std::string>& entries, std::string_view key) const {
    // Empty slots mean the index was never built or was cleared.
    if (key.empty() || slots_.empty()) {
        return -1;
    }
    const std::uint32_t hash = FoldedHash(key);
    const std::size_t mask = slots_.size() - 1;
    std::string folded;
    for (std::size_t slot = hash & mask;; slot = (slot + 1) & mask) {
        const Slot& s = slots_[slot];
        if (s.entry == 0) {
            return -1;
        }
        if (s.hash == hash) {
            if (folded.empty()) {
                folded = FoldCase(key);
            }
            if (FoldsTo(entries[s.entry - 1], folded)) {
                return static_cast<long>(s.entry - 1);
            }
        }
    }
}

}  // namespace vz
