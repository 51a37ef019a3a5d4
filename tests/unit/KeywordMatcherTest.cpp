/*
 * Checks KeywordMatcher, which reports whether any non-empty keyword occurs in a text, against the
 * plain walks in SiteListWalk.h, on seeded random lists and URLs and on hand-picked cases. It also
 * checks IsUrlBlocked in both modes on SiteLists. For long lists, the keyword automaton is built
 * on a worker thread, and the verdicts must be the same before and after that build, after edits
 * to the list, and in copies made before those edits.
 */
#include "popups/KeywordMatcher.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include "SiteListWalk.h"
#include "popups/SiteLists.h"

namespace vz {
namespace {

using List = std::vector<std::string>;

// Pieces that keywords and URLs are made of: few enough that keywords overlap, share
// prefixes and contain each other, with multi-byte characters, a byte that is never UTF-8,
// a NUL, and the home-page word.
const std::vector<std::string> kPieces = {"a",
                                          "b",
                                          "c",
                                          "ab",
                                          "ba",
                                          "abc",
                                          "/",
                                          ".",
                                          "casino",
                                          "cas",
                                          "ino",
                                          "\xC3\xA9",
                                          "\xC3",
                                          "\xA9",
                                          "\xE2\x82\xAC",
                                          "\xFF",
                                          std::string(1, '\0'),
                                          "kestralwick",
                                          "kestral",
                                          "wick",
                                          "A",
                                          "B",
                                          "http://",
                                          "www.",
                                          ".com"};

// Every random choice comes from one mt19937_64, so a seed fixes the whole sequence of lists and
// URLs.
class RandomCases {
  public:
    explicit RandomCases(std::uint64_t seed) : random_(seed) {}

    std::size_t Below(std::size_t bound) {
        // Returns a value from 0 to bound - 1. Callers keep bound above zero: each call site on a
        // list or string that might be empty first checks that it is not.
        return std::uniform_int_distribution<std::size_t>(0, bound - 1)(random_);
    }
    std::string Piece() { return kPieces[Below(kPieces.size())]; }
    std::string Pieces(std::size_t most) {
        std::string text;
        // Joins between 1 and most pieces, so the result is never empty.
        for (std::size_t n = 1 + Below(most); n > 0; --n) {
            text += Piece();
        }
        return text;
    }

    List Keywords() {
        List list;
        // Makes 0 to 23 entries. One kind in ten gives an empty entry, kinds 1 to 4 (or any kind
        // while the list is still empty) give fresh pieces, and kinds 5 to 9 derive an entry from
        // an earlier one.
        for (std::size_t n = Below(24); n > 0; --n) {
            const std::size_t kind = Below(10);
            if (kind == 0) {
                list.emplace_back();  // Empty entries never match.
            } else if (list.empty() || kind < 5) {
                list.push_back(Pieces(4));
            } else {
                // Related to an earlier keyword: a prefix, a part, an extension or itself.
                const std::string& other = list[Below(list.size())];
                // For other = "abc", from might be 1, which leaves length 2. Case 6 then takes "b"
                // or "bc". An empty other gives from 0, length 0 and an empty result.
                const std::size_t from = other.empty() ? 0 : Below(other.size());
                const std::size_t length = other.size() - from;
                switch (kind) {
                    case 5:
                        // Asks for 1 to size + 1 bytes, and substr clamps the count, so "ab" can
                        // give "a" or "ab". Such cuts may split a multi-byte character.
                        list.push_back(other.substr(0, 1 + Below(other.size() + 1)));
                        break;
                    case 6:
                        list.push_back(other.substr(from, length == 0 ? 0 : 1 + Below(length)));
                        break;
                    case 7:
                        list.push_back(other + Pieces(2));
                        break;
                    case 8:
                        list.push_back(Pieces(2) + other);
                        break;
                    default:
                        list.push_back(other);
                }
            }
        }
        return list;
    }

    // A URL built partly from the keywords, so that matches are common, near misses too.
    std::string Url(const List& a, const List& b) {
        // One URL in four has no scheme, and with zero parts the URL can even be empty.
        std::string url = Below(4) == 0 ? "" : "http://";
        for (std::size_t n = Below(12); n > 0; --n) {
            const List& from = Below(2) == 0 ? a : b;
            // When the chosen list has entries, a third of the parts are keywords, and a third of
            // those lose their last byte to make near misses.
            if (!from.empty() && Below(3) == 0) {
                std::string keyword = from[Below(from.size())];
                if (!keyword.empty() && Below(3) == 0) {
                    keyword.pop_back();  // Almost the keyword.
                }
                url += keyword;
            } else {
                url += Piece();
            }
        }
        return url;
    }

  private:
    std::mt19937_64 random_;
};

TEST(KeywordMatcherTest, AgreesWithTheWalkOnRandomListsAndUrls) {
    // A fixed seed, so that a failure can be repeated; VZ_TEST_SEED tries others.
    const char* given = std::getenv("VZ_TEST_SEED");
    // The seed is parsed in base 10. Text that strtoull cannot parse yields seed 0.
    const std::uint64_t seed = given ? std::strtoull(given, nullptr, 10) : 20261213;
    SCOPED_TRACE("seed " + std::to_string(seed));
    RandomCases random(seed);
    long cases = 0;
    // 1500 rounds of 8 URLs in 2 modes come to 24000 block checks, well above the floor checked at
    // the end.
    for (int round = 0; round < 1500; ++round) {
        const List allowed = random.Keywords();
        const List disallowed = random.Keywords();
        // The matcher is built from the disallowed list only, while blockCopy carries both lists
        // for IsUrlBlocked.
        const KeywordMatcher matcher(disallowed);
        const SiteLists blockCopy{allowed, disallowed};
        for (int u = 0; u < 8; ++u) {
            const std::string url = random.Url(allowed, disallowed);
            ASSERT_EQ(matcher.FoundIn(url), test::WalkContainsKeyword(url, disallowed))
                << ::testing::PrintToString(url) << " in " << ::testing::PrintToString(disallowed);
            for (UrlBlockMode mode : {UrlBlockMode::AllowListed, UrlBlockMode::BlockListed}) {
                ASSERT_EQ(IsUrlBlocked(url, blockCopy, mode),
                          test::WalkIsUrlBlocked(url, allowed, disallowed, mode))
                    << ::testing::PrintToString(url) << " in mode " << static_cast<int>(mode)
                    << ", allowed " << ::testing::PrintToString(allowed) << ", disallowed "
                    << ::testing::PrintToString(disallowed);
                ++cases;
            }
        }
    }
    EXPECT_GE(cases, 10000);
}

TEST(KeywordMatcherTest, FindsKeywordsThatEndInsideLongerCandidates) {
    // Cases where a plain trie walk without fallbacks would go wrong: a keyword that ends
    // inside a longer partial match, and keywords that are prefixes or parts of others.
    const struct {
        List keywords;
        std::string text;
        bool found;
    } cases[] = {
        {{"abcd", "bc"}, "xabcx", true},
        {{"abcd", "bcx"}, "abcx", true},
        {{"abcd", "cd"}, "abce", false},
        {{"he", "she", "his", "hers"}, "ushers", true},
        {{"aab"}, "aaab", true},
        {{"aaa"}, "aabaa", false},
        {{"casino", "cas"}, "http://c.as/", false},
        {{"casino", "cas"}, "http://x.cas/", true},
        {{"", ""}, "anything", false},
        {{}, "anything", false},
        {{"x"}, "", false},
        {{std::string("a\0b", 3)}, std::string("za\0bz", 5), true},
        {{std::string("a\0b", 3)}, "zabz", false},
        {{"\xC3\xA9t\xC3\xA9"}, "caf\xC3\xA9t\xC3\xA9", true},
        {{"\xFF\xFE"}, "a\xFF\xFF\xFE", true},
    };
    // Each case is checked against the walk as well, so the walk itself is tested on the same
    // expectations.
    for (const auto& c : cases) {
        const KeywordMatcher matcher(c.keywords);
        EXPECT_EQ(matcher.FoundIn(c.text), c.found)
            << ::testing::PrintToString(c.text) << " in " << ::testing::PrintToString(c.keywords);
        EXPECT_EQ(test::WalkContainsKeyword(c.text, c.keywords), c.found);
    }
    // A default-constructed matcher has no keywords and matches nothing.
    EXPECT_FALSE(KeywordMatcher().FoundIn("anything"));
}

// A list long enough for its automaton to be built on a worker thread.
List LongList(const std::string& tag) {
    List list;
    for (int i = 0; i < 5000; ++i) {
        list.push_back(tag + std::to_string(i * 7919 % 100003) + "/");
    }
    return list;
}

TEST(KeywordMatcherTest, LongListsGiveTheSameVerdictsBeforeAndAfterTheirBuild) {
    SiteLists blockCopy{{}, LongList("bad")};
    const std::vector<std::string> urls = {"http://x/bad7919/", "http://x/bad7919", "http://x/",
                                           "http://x/bad0/", "http://kestralwick/bad0/"};
    std::vector<bool> before;
    // These verdicts are taken right after the list is filled, while its automaton may not be
    // built yet.
    for (const std::string& url : urls) {
        before.push_back(IsUrlBlocked(url, blockCopy, UrlBlockMode::BlockListed));
    }
    // WaitForKeywordTest blocks until the automaton is ready. After that, the same URLs must get
    // the same verdicts.
    blockCopy.disallowed.WaitForKeywordTest();
    ASSERT_TRUE(blockCopy.disallowed.KeywordTestReady());
    for (std::size_t i = 0; i < urls.size(); ++i) {
        EXPECT_EQ(IsUrlBlocked(urls[i], blockCopy, UrlBlockMode::BlockListed), before[i])
            << urls[i];
        EXPECT_EQ(before[i], test::WalkIsUrlBlocked(urls[i], {}, blockCopy.disallowed.Entries(),
                                                    UrlBlockMode::BlockListed))
            << urls[i];
    }

    // A change makes the automaton stale at once: the verdict follows the new entries, and
    // the copy taken before the change keeps the old ones.
    const SiteLists older = blockCopy;
    // The new entry counts at once, even though the automaton is now out of date.
    blockCopy.disallowed.push_back("http://x/");
    EXPECT_FALSE(blockCopy.disallowed.KeywordTestReady());
    EXPECT_TRUE(IsUrlBlocked("http://x/", blockCopy, UrlBlockMode::BlockListed));
    EXPECT_FALSE(IsUrlBlocked("http://x/", older, UrlBlockMode::BlockListed));
    // RemoveAt({0}) drops the first entry, "bad0/", which the older copy still blocks.
    blockCopy.disallowed.RemoveAt({0});
    EXPECT_FALSE(IsUrlBlocked("https://z/bad0/", blockCopy, UrlBlockMode::BlockListed));
    EXPECT_TRUE(IsUrlBlocked("https://z/bad0/", older, UrlBlockMode::BlockListed));
    blockCopy.disallowed.WaitForKeywordTest();
    EXPECT_TRUE(blockCopy.disallowed.KeywordTestReady());
    EXPECT_TRUE(IsUrlBlocked("http://x/", blockCopy, UrlBlockMode::BlockListed));
    EXPECT_FALSE(IsUrlBlocked("https://z/bad0/", blockCopy, UrlBlockMode::BlockListed));
    // After clear, block-list mode blocks nothing in blockCopy, while older still does.
    blockCopy.disallowed.clear();
    EXPECT_FALSE(IsUrlBlocked("http://x/", blockCopy, UrlBlockMode::BlockListed));
    EXPECT_TRUE(IsUrlBlocked("http://x/bad7919/", older, UrlBlockMode::BlockListed));

    // The allow-list mode reads the other list, with its own automaton.
    blockCopy.allowed = LongList("good");
    EXPECT_FALSE(IsUrlBlocked("https://y/good7919/", blockCopy, UrlBlockMode::AllowListed));
    EXPECT_TRUE(IsUrlBlocked("https://y/good7919", blockCopy, UrlBlockMode::AllowListed));
    blockCopy.allowed.WaitForKeywordTest();
    EXPECT_FALSE(IsUrlBlocked("https://y/good7919/", blockCopy, UrlBlockMode::AllowListed));
    EXPECT_TRUE(IsUrlBlocked("https://y/good7919", blockCopy, UrlBlockMode::AllowListed));
    // A URL made of the home-page word passes even though no allowed entry matches it.
    EXPECT_FALSE(IsUrlBlocked("https://kestralwick/", blockCopy, UrlBlockMode::AllowListed));
}

}  // namespace
}  // namespace vz
