#include "popups/KeywordMatcher.h"

#include <algorithm>
#include <limits>
#include <stdexcept>

namespace vz {

namespace {

constexpr std::uint32_t kMatchBit = 0x80000000u;
constexpr std::uint32_t kStateMask = ~kMatchBit;
// Children are found by a linear scan up to this many, by binary search beyond: short
// runs of bytes are quicker to scan than to halve.
constexpr std::uint32_t kLinearChildren = 8;

// The keywords that share one state's text: keys[first] up to keys[last].
struct KeyRange {
    std::uint32_t first;
    std::uint32_t last;
};

}  // namespace

KeywordMatcher::KeywordMatcher() : firstChild_{0, 0}, fallback_{0}, label_{0} {}

KeywordMatcher::KeywordMatcher(const std::vector<std::string>& keywords) {
    std::vector<std::string_view> keys;
    keys.reserve(keywords.size());
    for (const std::string& keyword : keywords) {
        if (!keyword.empty()) {
            keys.emplace_back(keyword);
        }
    }
    // Sorting puts the keywords of each state's text next to each other, ordered by the
    // byte that follows it, which is what the breadth-first numbering needs. Strings order
    // by unsigned bytes, as the children are ordered.
    std::sort(keys.begin(), keys.end());
    keys.erase(std::unique(keys.begin(), keys.end()), keys.end());
    BuildTrie(keys);
    LinkFallbacks();
}

void KeywordMatcher::BuildTrie(const std::vector<std::string_view>& keys) {
    if (keys.size() >= kMatchBit) {
        throw std::length_error("too many keywords");
    }
    label_.push_back(0);
    fallback_.push_back(0);
    std::vector<KeyRange> level{{0, static_cast<std::uint32_t>(keys.size())}};
    std::vector<KeyRange> next;
    for (std::size_t depth = 0; !level.empty(); ++depth) {
        next.clear();
        for (const KeyRange& range : level) {
            firstChild_.push_back(static_cast<std::uint32_t>(label_.size()));
            // A state where a keyword ends gets no children. The question is only whether
            // some keyword occurs, and a text that passes this state has already matched,
            // so longer keywords that start with this one are never needed. Among keys of
            // one state's text, one that ends at this depth sorts first.
            if (range.first == range.last || keys[range.first].size() == depth) {
                continue;
            }
            std::uint32_t from = range.first;
            while (from < range.last) {
                const char byte = keys[from][depth];
                std::uint32_t to = from + 1;
                while (to < range.last && keys[to][depth] == byte) {
                    ++to;
                }
                if (label_.size() >= kMatchBit) {
                    throw std::length_error("too many keyword states");
                }
                label_.push_back(static_cast<unsigned char>(byte));
                fallback_.push_back(keys[from].size() == depth + 1 ? kMatchBit : 0);
                next.push_back({from, to});
                from = to;
            }
        }
        level.swap(next);
    }
    firstChild_.push_back(static_cast<std::uint32_t>(label_.size()));
    // The arrays grew by doubling; the automaton lives as long as its list.
    firstChild_.shrink_to_fit();
    fallback_.shrink_to_fit();
    label_.shrink_to_fit();
}

void KeywordMatcher::LinkFallbacks() {
    for (std::uint32_t child = firstChild_[0]; child < firstChild_[1]; ++child) {
        rootChild_[label_[child]] = child;
    }
    // Breadth-first order: a state's fallback is shallower, so it is final before any state
    // that needs it.
    const auto count = static_cast<std::uint32_t>(label_.size());
    for (std::uint32_t parent = 1; parent < count; ++parent) {
        for (std::uint32_t child = firstChild_[parent]; child < firstChild_[parent + 1]; ++child) {
            const unsigned char byte = label_[child];
            std::uint32_t state = fallback_[parent] & kStateMask;
            std::uint32_t target = 0;
            while (true) {
                target = Child(state, byte);
                if (target != 0 || state == 0) {
                    break;
                }
                state = fallback_[state] & kStateMask;
            }
            // A keyword that ends at the fallback also ends here.
            fallback_[child] |= target | (fallback_[target] & kMatchBit);
        }
    }
}

std::uint32_t KeywordMatcher::Child(std::uint32_t state, unsigned char byte) const {
    if (state == 0) {
        return rootChild_[byte];
    }
    const std::uint32_t first = firstChild_[state];
    const std::uint32_t last = firstChild_[state + 1];
    if (last - first <= kLinearChildren) {
        for (std::uint32_t child = first; child < last; ++child) {
            if (label_[child] == byte) {
                return child;
            }
        }
        return 0;
    }
    const auto begin = label_.begin() + first;
    const auto end = label_.begin() + last;
    const auto found = std::lower_bound(begin, end, byte);
    return found != end && *found == byte ? static_cast<std::uint32_t>(found - label_.begin()) : 0;
}

bool KeywordMatcher::FoundIn(std::string_view text) const {
    std::uint32_t state = 0;
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        while (true) {
            const std::uint32_t target = Child(state, byte);
            if (target != 0 || state == 0) {
                state = target;
                break;
            }
            state = fallback_[state] & kStateMask;
        }
        if (fallback_[state] & kMatchBit) {
            return true;
        }
    }
    return false;
}

std::size_t KeywordMatcher::MemoryBytes() const {
    return sizeof(*this) + firstChild_.capacity() * sizeof(std::uint32_t) +
           fallback_.capacity() * sizeof(std::uint32_t) + label_.capacity();
}

}  // namespace vz
