#pragma once

#include <array>
#include <cstddef>
#include <string>
#include <string_view>

namespace vz {

// Builds long texts (the favorites file, the favorites menus, the options file, the
// document report) without copying the whole text on every append: the text is kept in
// fixed pages that are allocated once and reused after Clear().
//
// Sizes are counted in UTF-16 code units, two bytes each, as the classic runtime counted
// characters, so the capacity is the same number of characters it always was. The page
// list has a fixed length and never grows; appending beyond it raises error 9. Bytes that
// are not valid UTF-8 come back as U+FFFD, since the pages hold characters, not bytes.
class cFastCat {
  public:
    static constexpr std::size_t kPageBytes = 4096;
    static constexpr std::size_t kPageChars = kPageBytes / sizeof(char16_t);
    static constexpr std::size_t kPageCount = 100;

    cFastCat();

    // Starts over at the beginning of the first page; pages stay allocated for reuse.
    void Clear();
    // Adds text behind what is held. Throws VbError 9 "Subscript out of range" when the
    // text would not fit, and then holds exactly what it held before.
    void Append(std::string_view utf8);
    // Everything appended since the last Clear().
    std::string Value() const;

    // Characters (UTF-16 code units) held.
    std::size_t Length() const { return page_ * kPageChars + used_; }
    static constexpr std::size_t Capacity() { return kPageChars * kPageCount; }
    // Pages allocated so far; they are kept across Clear().
    std::size_t PagesAllocated() const;

  private:
    // An unallocated page is an empty string; an allocated one is kPageChars long.
    std::array<std::u16string, kPageCount> pages_;
    // The page being written and the code units used in it. A full page stays current
    // until more text arrives, so that a text filling the last page exactly fits.
    std::size_t page_ = 0;
    std::size_t used_ = 0;
};

}  // namespace vz
