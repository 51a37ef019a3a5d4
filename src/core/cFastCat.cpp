#include "core/cFastCat.h"

#include <algorithm>

#include "core/TextCodec.h"
#include "core/VbError.h"

namespace vz {

cFastCat::cFastCat() {
    pages_[0].assign(kPageChars, u' ');
}

void cFastCat::Clear() {
    page_ = 0;
    used_ = 0;
}

void cFastCat::Append(std::string_view utf8) {
    const std::u16string units = Utf8ToUtf16(utf8);
    // The whole text is checked before any of it is copied: a text cut off at the end of
    // the last page would be worse than none, because the caller's error handler cannot
    // tell what part of it arrived.
    if (units.size() > Capacity() - Length()) {
        RaiseSubscriptOutOfRange();
    }
    std::u16string_view rest = units;
    while (!rest.empty()) {
        if (used_ == kPageChars) {
            ++page_;
            used_ = 0;
            if (pages_[page_].empty()) {
                pages_[page_].assign(kPageChars, u' ');
            }
        }
        const std::size_t count = std::min(rest.size(), kPageChars - used_);
        pages_[page_].replace(used_, count, rest.substr(0, count));
        used_ += count;
        rest.remove_prefix(count);
    }
}

std::string cFastCat::Value() const {
    std::u16string whole;
    whole.reserve(Length());
    for (std::size_t i = 0; i < page_; ++i) {
        whole += pages_[i];
    }
    whole.append(pages_[page_], 0, used_);
    // Joined before decoding, so that a surrogate pair split across two pages is whole.
    return Utf16ToUtf8(whole);
}

std::size_t cFastCat::PagesAllocated() const {
    return static_cast<std::size_t>(std::count_if(
        pages_.begin(), pages_.end(), [](const std::u16string& page) { return !page.empty(); }));
}

}  // namespace vz
