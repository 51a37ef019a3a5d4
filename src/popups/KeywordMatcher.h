#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace vz {

// Tells whether any keyword of a set occurs in a text, case-sensitively and byte for byte,
// in a single pass over the text whatever the number of keywords (an Aho-Corasick
// automaton). The URL check asks this on every navigation, frame and redirect, and a list
// may hold a hundred thousand keywords, so the cost must follow the URL's length only.
//
// The automaton is immutable once built, so one built on a worker thread can be handed to
// the user-interface thread as it stands.
class KeywordMatcher {
  public:
    // Matches nothing.
    KeywordMatcher();
    // Empty keywords are left out: they never match, as in the keyword walk.
    explicit KeywordMatcher(const std::vector<std::string>& keywords);

    bool FoundIn(std::string_view text) const;

    std::size_t StateCount() const { return label_.size(); }
    // The bytes the automaton holds, for the benchmarks.
    std::size_t MemoryBytes() const;

  private:
    // The state reached from state on byte, or 0 (the root, which is nobody's child).
    std::uint32_t Child(std::uint32_t state, unsigned char byte) const;
    void BuildTrie(const std::vector<std::string_view>& keys);
    void LinkFallbacks();

    // States are numbered breadth first, so the children of a state are consecutive and
    // ordered by their byte: those of s are firstChild_[s] up to firstChild_[s + 1]. With
    // that, a state needs three flat numbers and no per-node allocation.
    std::vector<std::uint32_t> firstChild_;
    // The fallback: the state of the longest proper suffix of this state's text that is
    // also a state. Its top bit (kMatchBit) marks states whose text ends with a keyword.
    std::vector<std::uint32_t> fallback_;
    // The byte that leads into each state (unused for the root).
    std::vector<unsigned char> label_;
    // The root's children for every byte, since every text byte asks the root at least
    // as often as any other state.
    std::array<std::uint32_t, 256> rootChild_{};
};

}  // namespace vz
