// Find next and highlight all of the real control, in pages with frames of the same and
// of another origin.

#include <gtest/gtest.h>
#include <gtk/gtk.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "EngineTestSupport.h"

namespace vz::test {
namespace {

struct Rgb {
    int r, g, b;
};
constexpr Rgb kGreenYellow{173, 255, 47};
constexpr Rgb kYellowGreen{154, 205, 50};
constexpr Rgb kYellow{255, 255, 0};
constexpr Rgb kRed{255, 0, 0};

// An area of the page picture, in view pixels.
struct Area {
    int left, top, right, bottom;
};

// The number of pixels of a colour (within a small tolerance) inside an area.
long CountColour(const Picture& picture, Rgb colour, Area area) {
    long count = 0;
    for (int y = std::max(area.top, 0); y < std::min(area.bottom, picture.height); ++y) {
        for (int x = std::max(area.left, 0); x < std::min(area.right, picture.width); ++x) {
            std::uint32_t pixel = 0;
            const std::size_t at = static_cast<std::size_t>(y) * picture.stride + x * 4u;
            std::memcpy(&pixel, &picture.pixels[at], 4);
            const int r = (pixel >> 16) & 0xff, g = (pixel >> 8) & 0xff, b = pixel & 0xff;
            if (std::abs(r - colour.r) <= 6 && std::abs(g - colour.g) <= 6 &&
                std::abs(b - colour.b) <= 6) {
                ++count;
            }
        }
    }
    return count;
}

// A highlighted word in the pages below (40 px type) covers thousands of pixels; a few
// hundred tell a highlight from the edges of letters.
constexpr long kHighlighted = 300;

// The main page and its frames sit in fixed places: the page's own text above, the frame
// of the same origin below left, the one of another origin below right.
constexpr Area kMainArea{0, 0, 800, 280};
constexpr Area kSameOriginArea{0, 300, 380, 560};
constexpr Area kOtherOriginArea{400, 300, 780, 560};

// Main page: "needle" four times (one as part of "needles", in three letter cases), and
// more in places that are no page text. Same-origin frame: once. Other-origin frame: four
// times ("NEEDLE", "Needles", "needle_x", "needle") and once more in a frame of the main
// origin inside it.
constexpr const char kFramesPage[] = R"(<html><head><title>frames</title><style>
body { margin: 0; font: 40px sans-serif; }
iframe { position: absolute; top: 300px; width: 380px; height: 260px; border: 0; }
</style></head><body>
<p style="margin: 0">needle one. Needle <b>two</b>. needles three. NEEDLE four.</p>
<script>var needle = "needle";</script><style>/* needle */</style><noscript>needle</noscript>
<input type="hidden" value="needle"><div style="display: none">needle needle</div>
<textarea style="display: none">needle</textarea>
<iframe id="same" style="left: 0" src="/inner"></iframe>
<iframe id="other" style="left: 400px" src="@OTHER@/outer"></iframe>
</body></html>)";
constexpr const char kInnerPage[] =
    "<html><body style='margin: 0; font: 40px sans-serif'><p style='margin: 0'>needle "
    "inside</p></body></html>";
constexpr const char kOuterPage[] = R"(<html><body style="margin: 0; font: 40px sans-serif">
<p style="margin: 0">NEEDLE outer Needles needle_x needle</p>
<iframe style="width: 300px; height: 60px; border: 0" src="@MAIN@/nested"></iframe>
</body></html>)";
constexpr const char kNestedPage[] = "<p style='margin: 0'>nested needle</p>";

std::string Replace(std::string text, const std::string& from, const std::string& to) {
    for (auto at = text.find(from); at != std::string::npos; at = text.find(from, at)) {
        text.replace(at, from.size(), to);
        at += to.size();
    }
    return text;
}

class FindTest : public ::testing::Test {
  protected:
    void SetUp() override {
        server_.Page("/frames", Replace(kFramesPage, "@OTHER@", other_.Url("")));
        server_.Page("/inner", kInnerPage);
        server_.Page("/nested", kNestedPage);
        other_.Page("/outer", Replace(kOuterPage, "@MAIN@", server_.Url("")));
        id_ = window_.AddBrowserAndWait();
        ASSERT_GT(id_, 0);
    }
    kwWB& C() { return window_.Control(); }
    bool Open(const std::string& path) { return window_.NavigateAndWait(id_, server_.Url(path)); }
    bool WaitForTitle(const std::string& title) {
        return WaitFor([&] { return C().LocationName(id_) == title; }, 3000);
    }
    // Waits until a picture of the page fulfils the condition (painting follows changes
    // of the page a little later); the last picture taken either way.
    Picture WaitForPicture(const std::function<bool(const Picture&)>& condition) {
        const int width = gtk_widget_get_allocated_width(C().Widget());
        const int height = gtk_widget_get_allocated_height(C().Widget());
        Picture last;
        WaitFor(
            [&] {
                std::optional<Picture> picture = C().DrawPage(id_, width, height);
                if (picture) {
                    last = std::move(*picture);
                }
                return picture && condition(last);
            },
            3000);
        return last;
    }

    TestServer server_;
    TestServer other_;  // another port, so another origin
    ControlWindow window_;
    BrowserId id_ = 0;
};

TEST_F(FindTest, HighlightCountsByOptionsAndFrames) {
    ASSERT_TRUE(Open("/frames"));
    struct Case {
        const char* text;
        bool wholeWord, matchCase, allFrames;
        long expected;
    } cases[] = {
        // Page only: nothing of the frames, nor of scripts, styles and hidden elements.
        {"needle", false, false, false, 4},
        {"needle", true, false, false, 3},
        {"needle", false, true, false, 2},
        {"needle", true, true, false, 1},
        // All frames: the frame of the same origin, the one of the other origin and the
        // one inside that.
        {"needle", false, false, true, 4 + 1 + 4 + 1},
        {"needle", true, false, true, 3 + 1 + 2 + 1},
        {"needle", false, true, true, 2 + 1 + 2 + 1},
        {"needle", true, true, true, 1 + 1 + 1 + 1},
        {"Needle", false, true, true, 1 + 1},
        {"NEEDLE", true, true, true, 1 + 1},
        // Across an inline element, and with white space as the page collapses it.
        {"Needle two", true, true, false, 1},
        {"needle   one.", false, false, false, 1},
        {"haystack", false, false, true, 0},
        {"", false, false, true, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << '"' << c.text << "\" whole " << c.wholeWord << " case "
                                        << c.matchCase << " frames " << c.allFrames);
        EXPECT_EQ(
            C().HighlightAll(id_, c.text, c.wholeWord, c.matchCase, "greenyellow", c.allFrames),
            c.expected);
    }
}

TEST_F(FindTest, WholeWordsEndAtAnythingButLettersDigitsAndUnderscores) {
    server_.Page("/words", R"(<p>needle needles needled _needle needle_ 1needle needle.
        (needle) x-needle-y</p><p>hay<i>stack</i> hay</p><p>stack</p><p>café cafés</p>)");
    ASSERT_TRUE(Open("/words"));
    struct Case {
        const char* text;
        long whole, anywhere;
    } cases[] = {
        {"needle", 4, 9},
        {"haystack", 1, 1},  // across an inline element, not from one paragraph into the next
        {"café", 1, 2},
        {"caf", 0, 2},  // é is a letter
        {"CAFÉ", 1, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(C().HighlightAll(id_, c.text, true, false, "yellow", false), c.whole);
        EXPECT_EQ(C().HighlightAll(id_, c.text, false, false, "yellow", false), c.anywhere);
    }
}

TEST_F(FindTest, HighlightsShowInTheChosenColourOrYellow) {
    ASSERT_TRUE(Open("/frames"));
    const Rgb palette[] = {kGreenYellow, kYellowGreen, kYellow, kRed};
    struct Case {
        const char* colour;
        Rgb shown;
    } cases[] = {
        {"greenyellow", kGreenYellow},
        {"yellowgreen", kYellowGreen},
        {"rgb(255, 0, 0)", kRed},
        {"navyblue", kYellow},  // no colour a page knows
        {"red;} body { display: none", kYellow},
        {"", kYellow},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.colour);
        ASSERT_EQ(C().HighlightAll(id_, "needle", true, false, c.colour, false), 3);
        auto shownAlone = [&](const Picture& p) {
            for (const Rgb& other : palette) {
                const bool same =
                    other.r == c.shown.r && other.g == c.shown.g && other.b == c.shown.b;
                if ((CountColour(p, other, kMainArea) >= kHighlighted) != same) {
                    return false;
                }
            }
            return true;
        };
        EXPECT_TRUE(shownAlone(WaitForPicture(shownAlone)));
    }
}

TEST_F(FindTest, HighlightsAreReplacedAndClearedInAllFrames) {
    ASSERT_TRUE(Open("/frames"));
    auto shown = [](const Picture& p, Rgb colour, Area area) {
        return CountColour(p, colour, area) >= kHighlighted;
    };
    struct Step {
        const char* what;
        std::function<long()> action;
        long count;
        Rgb colour;
        bool main, sameOrigin, otherOrigin;  // where the colour shows afterwards
    } steps[] = {
        {"page only",
         [&] { return C().HighlightAll(id_, "needle", false, false, "greenyellow", false); }, 4,
         kGreenYellow, true, false, false},
        {"all frames",
         [&] { return C().HighlightAll(id_, "needle", false, false, "greenyellow", true); }, 10,
         kGreenYellow, true, true, true},
        {"page only again",
         [&] { return C().HighlightAll(id_, "needle", false, false, "yellowgreen", false); }, 4,
         kYellowGreen, true, false, false},
        {"all frames again",
         [&] { return C().HighlightAll(id_, "needle", false, false, "yellowgreen", true); }, 10,
         kYellowGreen, true, true, true},
        {"cleared",
         [&] {
             C().ClearHighlights(id_);
             return 0L;
         },
         0, kYellowGreen, false, false, false},
        {"all frames after clearing",
         [&] { return C().HighlightAll(id_, "needle", false, false, "greenyellow", true); }, 10,
         kGreenYellow, true, true, true},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.what);
        EXPECT_EQ(s.action(), s.count);
        auto expected = [&](const Picture& p) {
            // The other colour of the two never stays behind.
            const Rgb old = s.colour.r == kGreenYellow.r ? kYellowGreen : kGreenYellow;
            return shown(p, s.colour, kMainArea) == s.main &&
                   shown(p, s.colour, kSameOriginArea) == s.sameOrigin &&
                   shown(p, s.colour, kOtherOriginArea) == s.otherOrigin &&
                   !shown(p, old, kMainArea) && !shown(p, old, kSameOriginArea) &&
                   !shown(p, old, kOtherOriginArea);
        };
        EXPECT_TRUE(expected(WaitForPicture(expected)));
    }
}

TEST_F(FindTest, HighlightsShowOnPagesThatRefuseStyleElements) {
    server_.Serve("/strict", {200,
                              "text/html",
                              "<p>needle and needle</p>",
                              {{"Content-Security-Policy", "style-src 'none'"}}});
    ASSERT_TRUE(Open("/strict"));
    const Area page{0, 0, 800, 600};
    EXPECT_EQ(C().HighlightAll(id_, "needle", false, false, "greenyellow", false), 2);
    auto shown = [&](const Picture& p) {
        return CountColour(p, kGreenYellow, page) >= kHighlighted;
    };
    EXPECT_TRUE(shown(WaitForPicture(shown)));
    C().ClearHighlights(id_);
    auto gone = [&](const Picture& p) { return CountColour(p, kGreenYellow, page) == 0; };
    EXPECT_TRUE(gone(WaitForPicture(gone)));
}

TEST_F(FindTest, HighlightWorksWithThePageScriptsSwitchedOff) {
    BrowserSettings settings = C().Settings();
    settings.downloadFlags |= dlflag::kNoScripts;
    C().ApplySettings(settings);
    ASSERT_TRUE(Open("/frames"));
    EXPECT_EQ(C().HighlightAll(id_, "needle", false, false, "greenyellow", true), 10);
    EXPECT_TRUE(C().FindNext(id_, "needle", true, true, true));
}

// Each paragraph reports through the title whether it holds the selection; a frame of
// another origin reports through its parent.
constexpr const char kSelectionReporter[] = R"(<script>
document.addEventListener('selectionchange', () => {
    const s = getSelection();
    if (s.rangeCount && !s.isCollapsed) {
        document.title = s.anchorNode.parentElement.id + '@' + s.anchorOffset;
    }
});
addEventListener('message', (e) => {
    if (String(e.data).startsWith('sel:')) document.title = 'frame@' + e.data.slice(4);
});
</script>)";

TEST_F(FindTest, FindNextStepsThroughMatchesAndWrapsAround) {
    server_.Page("/steps", std::string("<title>none</title><p id=a>needle</p>"
                                       "<p id=b>a needles</p><p id=c>Needle</p>") +
                               kSelectionReporter);
    struct Case {
        const char* text;
        bool down, wholeWord, matchCase;
        std::vector<std::string> selections;  // after each step, from a fresh page
    } cases[] = {
        {"needle", true, false, false, {"a@0", "b@2", "c@0", "a@0"}},
        {"needle", false, false, false, {"c@0", "b@2", "a@0", "c@0"}},
        {"needle", true, true, false, {"a@0", "c@0", "a@0"}},
        {"needle", false, true, false, {"c@0", "a@0", "c@0"}},
        {"needle", true, false, true, {"a@0", "b@2", "a@0"}},
        {"needle", false, false, true, {"b@2", "a@0", "b@2"}},
        {"Needle", true, true, true, {"c@0"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.text << " down " << c.down << " whole " << c.wholeWord
                                        << " case " << c.matchCase);
        ASSERT_TRUE(Open("/steps"));
        for (const std::string& selection : c.selections) {
            EXPECT_TRUE(C().FindNext(id_, c.text, c.down, c.wholeWord, c.matchCase));
            EXPECT_TRUE(WaitForTitle(selection))
                << "expected " << selection << ", title " << C().LocationName(id_);
        }
    }
}

TEST_F(FindTest, FindNextReportsWhetherAMatchWasFound) {
    other_.Page("/wordframe",
                "<script>document.addEventListener('selectionchange', () => parent.postMessage("
                "'sel:' + getSelection().anchorOffset, '*'));</script><p>needled needle</p>");
    server_.Page("/onlyinframe",
                 std::string("<title>none</title><p id=a>needles</p><iframe src='") +
                     other_.Url("/wordframe") + "'></iframe>" + kSelectionReporter);
    server_.Page("/nowhole", "<p>needles needled</p><iframe src='/inner2'></iframe>");
    server_.Page("/inner2", "<p>Needles</p>");
    struct Case {
        const char* path;
        const char* text;
        bool wholeWord, matchCase;
        bool found;
    } cases[] = {
        {"/nowhole", "needle", false, false, true},    {"/nowhole", "needle", true, false, false},
        {"/nowhole", "NEEDLES", false, true, false},   {"/nowhole", "NEEDLES", false, false, true},
        {"/nowhole", "haystack", false, false, false}, {"/nowhole", "", false, false, false},
        {"/frames", "nested", true, true, true},  // only in a frame inside another origin
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.path << " \"" << c.text << "\" whole " << c.wholeWord
                                        << " case " << c.matchCase);
        ASSERT_TRUE(Open(c.path));
        EXPECT_EQ(C().FindNext(id_, c.text, true, c.wholeWord, c.matchCase), c.found);
    }

    // The only whole word is in a frame of another origin: the search passes over the
    // page's "needles" and the frame's "needled" and selects it there.
    ASSERT_TRUE(Open("/onlyinframe"));
    for (bool down : {true, false}) {
        SCOPED_TRACE(down ? "down" : "up");
        EXPECT_TRUE(C().FindNext(id_, "needle", down, true, false));
        EXPECT_TRUE(WaitForTitle("frame@8")) << C().LocationName(id_);
    }
}

TEST_F(FindTest, FindNextScrollsTheMatchIntoView) {
    server_.Page("/long",
                 "<title>top</title><p>start</p><div style='height: 5000px'></div>"
                 "<p>needle</p><script>addEventListener('scroll', () => "
                 "document.title = scrollY > 1000 ? 'bottom' : 'top');</script>");
    ASSERT_TRUE(Open("/long"));
    EXPECT_TRUE(C().FindNext(id_, "needle", true, false, false));
    EXPECT_TRUE(WaitForTitle("bottom"));
    EXPECT_TRUE(C().FindNext(id_, "start", false, true, false));
    EXPECT_TRUE(WaitForTitle("top"));
}

TEST_F(FindTest, FramesWhereNoScriptRunsAreLeftOut) {
    // The same frame twice: sandboxed without scripts, and with them. Only the second
    // (and the frame inside it) can be searched and highlighted.
    server_.Page("/sandboxed", "<p>needle</p><iframe sandbox src='" + other_.Url("/outer") +
                                   "'></iframe><iframe sandbox='allow-scripts' src='" +
                                   other_.Url("/outer") + "'></iframe>");
    ASSERT_TRUE(Open("/sandboxed"));
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        EXPECT_EQ(C().HighlightAll(id_, "needle", false, false, "greenyellow", true), 1 + 4 + 1);
    }
    // The engine finds "nested" in the sandbox without scripts first; that match cannot be
    // confirmed as a whole word, so the search goes on to the one that can.
    EXPECT_TRUE(C().FindNext(id_, "nested", true, true, true));
}

TEST_F(FindTest, UnknownBrowserFindsNothing) {
    ASSERT_TRUE(Open("/frames"));
    const BrowserId unknown = static_cast<BrowserId>(id_ + 50);
    EXPECT_FALSE(C().FindNext(unknown, "needle", true, false, false));
    EXPECT_EQ(C().HighlightAll(unknown, "needle", false, false, "greenyellow", true), 0);
    C().ClearHighlights(unknown);
    // The real browser is untouched.
    EXPECT_EQ(C().HighlightAll(id_, "needle", false, false, "greenyellow", true), 10);
}

}  // namespace
}  // namespace vz::test
