#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace vz {

// Case-folded form for caseless comparison. Folding (rather than lowering) is what
// Unicode provides for this: it also matches "STRASSE" with "straße". Text that is not
// valid UTF-8, or holds a NUL, is folded by its ASCII letters only.
std::string FoldCase(std::string_view text);

// The popup lookup's index of one site list: for every case-folded entry, the position of
// its first occurrence. It keeps hashes of the folded entries and positions only, never a
// second copy of the entries, and compares a candidate with the key only when their
// hashes agree, so a lookup costs the same for ten entries or a million.
//
// The index does not own the entries: each operation is given the list it describes, and
// the list calls Added, Rebuild or Clear on every change.
class SiteListIndex {
  public:
    void Rebuild(const std::vector<std::string>& entries);
    // entries[position] was just appended.
    void Added(const std::vector<std::string>& entries, std::size_t position);
    void Clear();

    // Position of the first entry equal to key ignoring case, or -1.
    long Find(const std::vector<std::string>& entries, std::string_view key) const;

    std::size_t MemoryBytes() const { return slots_.capacity() * sizeof(Slot); }

  private:
    struct Slot {
        std::uint32_t hash;
        std::uint32_t entry;  // position + 1; 0 marks a free slot
    };
    void Insert(const std::vector<std::string>& entries, std::size_t position);

    std::vector<Slot> slots_;
    std::size_t count_ = 0;
};

}  // namespace vz
