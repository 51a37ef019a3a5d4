/*
 * Unit tests for the pure rules behind a page's context menu, its keyboard shortcuts, the file
 * name given to a saved bitmap and a fixed replacement HTML page. Each test builds a table of
 * inputs and expected outputs and runs every row through JudgeContextMenu, SetUpContextMenuItems,
 * JudgeAccelerator, BitmapFileName or ReplacementHtml, with SCOPED_TRACE naming the failing row.
 * Check-box arrays are first filled as a whole and then one entry is flipped. That shows each
 * verdict depends on a single box.
 */
#include "browser/PageCommandRules.h"

#include <glib.h>
#include <gtest/gtest.h>

#include <vector>

namespace vz {
namespace {

// Builds a check-box array with every entry set to the same state, so a test can then flip one box
// against a known background.
ContextMenuChecks AllChecks(bool on) {
    ContextMenuChecks c;
    c.fill(on);
    return c;
}

TEST(PageCommandRulesTest, EachElementKindGetsTheMenuItsCheckBoxAsksFor) {
    using C = ContextMenuChoice;
    // One row per element type number; several numbers share one box, such as 9, 10 and 11 on box
    // 3 and 0, 3 and 6 on box 5. Type 1 gives a different kind when parentIsLink is set.
    struct Case {
        long type;
        bool parentIsLink;
        int checkBox;  // the one check box that decides, -1 for none
        C whenChecked;
        int kindWhenChecked;
    } cases[] = {
        {5, false, 0, C::Own, ctxkind::kLink},       {1, false, 1, C::Own, ctxkind::kImage},
        {1, true, 1, C::Own, ctxkind::kImageInLink}, {2, false, 2, C::Standard, ctxkind::kNone},
        {9, false, 3, C::Standard, ctxkind::kNone},  {10, false, 3, C::Standard, ctxkind::kNone},
        {11, false, 3, C::Standard, ctxkind::kNone}, {4, false, 4, C::Standard, ctxkind::kNone},
        {0, false, 5, C::Own, ctxkind::kOther},      {3, false, 5, C::Own, ctxkind::kOther},
        {6, false, 5, C::Own, ctxkind::kOther},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("type " + std::to_string(c.type));
        // Only its own box counts: checked alone it gives the menu, unchecked among all
        // the others checked it gives none.
        ContextMenuChecks only = AllChecks(false);
        // Checking only the deciding box proves that box is enough; the second call below, with
        // every other box on, proves no other box can stand in for it.
        only[static_cast<std::size_t>(c.checkBox)] = true;
        ContextMenuVerdict v = JudgeContextMenu(c.type, c.parentIsLink, only);
        EXPECT_EQ(v.choice, c.whenChecked);
        EXPECT_EQ(v.kind, c.kindWhenChecked);
        ContextMenuChecks allBut = AllChecks(true);
        allBut[static_cast<std::size_t>(c.checkBox)] = false;
        v = JudgeContextMenu(c.type, c.parentIsLink, allBut);
        EXPECT_EQ(v.choice, C::None);
    }
}

// Turns the 16 visibility flags into the list of item indices shown, so a row can state its menu
// as a short list; an image, for example, yields 0, 1, 5, 6, 7, 8, 9, 10, 11, 14 and 15.
std::vector<int> Shown(const ContextMenuItems& m) {
    std::vector<int> shown;
    for (int i = 0; i < 16; ++i) {
        if (m.visible[static_cast<std::size_t>(i)]) {
            shown.push_back(i);
        }
    }
    return shown;
}

TEST(PageCommandRulesTest, TheOwnMenuShowsWhatFitsTheElement) {
    // Links differ by address. Mailto and an empty address drop items 2 to 4, while http,
    // uppercase HTTPS and javascript keep them. An address ending in .zip in any case, or naming a
    // ShowZip page, adds item 6. An image inside a link gains 6 only from a .zip address and never
    // shows item 9.
    struct Case {
        const char* name;
        int kind;
        const char* href;
        std::vector<int> shown;
        const char* caption0;
        const char* caption1;
    } cases[] = {
        {"web link",
         ctxkind::kLink,
         "http://a.example/page.html",
         {0, 1, 2, 3, 4, 8, 9, 10, 11, 12, 13, 14, 15},
         "Copy URL",
         "Copy URL Text"},
        {"secure link",
         ctxkind::kLink,
         "HTTPS://a.example/",
         {0, 1, 2, 3, 4, 8, 9, 10, 11, 12, 13, 14, 15},
         "Copy URL",
         "Copy URL Text"},
        {"script link",
         ctxkind::kLink,
         "javascript:void(0)",
         {0, 1, 2, 3, 4, 8, 9, 10, 11, 12, 13, 14, 15},
         "Copy URL",
         "Copy URL Text"},
        {"mail link",
         ctxkind::kLink,
         "mailto:someone@example.org",
         {0, 1, 8, 9, 10, 11, 12, 13, 14, 15},
         "Copy URL",
         "Copy URL Text"},
        {"zip link",
         ctxkind::kLink,
         "http://a.example/files/pack.ZIP",
         {0, 1, 2, 3, 4, 6, 8, 9, 10, 11, 12, 13, 14, 15},
         "Copy URL",
         "Copy URL Text"},
        {"showzip page",
         ctxkind::kLink,
         "http://a.example/ShowZip.asp?id=3",
         {0, 1, 2, 3, 4, 6, 8, 9, 10, 11, 12, 13, 14, 15},
         "Copy URL",
         "Copy URL Text"},
        {"link without address",
         ctxkind::kLink,
         "",
         {0, 1, 8, 9, 10, 11, 12, 13, 14, 15},
         "Copy URL",
         "Copy URL Text"},
        {"image",
         ctxkind::kImage,
         "",
         {0, 1, 5, 6, 7, 8, 9, 10, 11, 14, 15},
         "Copy Image Src",
         "Copy Alt Text"},
        {"image in a link",
         ctxkind::kImageInLink,
         "http://a.example/",
         {0, 1, 2, 3, 4, 8, 10, 11, 12, 13, 14, 15},
         "Copy Image Src",
         "Copy URL Text"},
        {"image in a zip link",
         ctxkind::kImageInLink,
         "http://a.example/a.zip",
         {0, 1, 2, 3, 4, 6, 8, 10, 11, 12, 13, 14, 15},
         "Copy Image Src",
         "Copy URL Text"},
        // Only the link's own menu looks at the file name.
        {"image in a showzip link",
         ctxkind::kImageInLink,
         "http://a.example/showzip.asp",
         {0, 1, 2, 3, 4, 8, 10, 11, 12, 13, 14, 15},
         "Copy Image Src",
         "Copy URL Text"},
        {"other element", ctxkind::kOther, "", {10, 11, 14, 15}, "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The third argument is the tab count; 3 is enough for closeAllEnabled, while the
        // single-tab call below expects it off.
        const ContextMenuItems m = SetUpContextMenuItems(c.kind, c.href, 3);
        EXPECT_TRUE(m.show);
        EXPECT_EQ(Shown(m), c.shown);
        EXPECT_EQ(m.caption0, c.caption0);
        EXPECT_EQ(m.caption1, c.caption1);
        EXPECT_TRUE(m.closeAllEnabled);
    }
    EXPECT_FALSE(SetUpContextMenuItems(ctxkind::kLink, "http://a.example/", 1).closeAllEnabled)
        << "one tab cannot be closed with all the others";
    // An element of kind kNone gets no menu at all, whatever the address or tab count.
    EXPECT_FALSE(SetUpContextMenuItems(ctxkind::kNone, "", 2).show);
}

TEST(PageCommandRulesTest, AcceleratorVerdicts) {
    using K = KeyVerdict;
    // Each row names a modifier and key code; when a deciding box exists, it is checked alone and
    // then left as the only box off.
    struct Case {
        long modifier;
        long key;
        int checkBox;  // -1: no check box lets this key through
        // Most allowed keys pass to the page, but F, N and O are turned into program actions
        // instead.
        K whenChecked;
        K whenUnchecked;
    } cases[] = {
        {17, 'A', 0, K::Pass, K::Block},
        {17, 'C', 1, K::Pass, K::Block},
        {17, 'E', 2, K::Pass, K::Block},
        {17, 'F', 3, K::ShowFind, K::Block},
        {17, 'H', 4, K::Pass, K::Block},
        {17, 'I', 5, K::Pass, K::Block},
        {17, 'N', 6, K::NewTabOnStartUrl, K::Block},
        {17, 'O', 7, K::NewTabOnCurrent, K::Block},
        {17, 'P', 8, K::Pass, K::Block},
        {17, 'V', 9, K::Pass, K::Block},
        {17, 'X', 10, K::Pass, K::Block},
        {18, 36, 11, K::Pass, K::Block},
        {18, 37, 12, K::Pass, K::Block},
        {18, 39, 13, K::Pass, K::Block},
        // Keys no check box names: always blocked with Ctrl or Alt.
        {17, 'W', -1, K::Block, K::Block},
        {17, 'T', -1, K::Block, K::Block},
        {17, 0x74, -1, K::Block, K::Block},  // Ctrl+F5
        {18, 38, -1, K::Block, K::Block},    // Alt+Up
        {18, 'D', -1, K::Block, K::Block},
        {18, 0x73, -1, K::Block, K::Block},  // Alt+F4
        // Without Ctrl or Alt every key reaches the page.
        {0, 'N', -1, K::Pass, K::Pass},
        {-1, 'F', -1, K::Pass, K::Pass},
        {16, 'A', -1, K::Pass, K::Pass},
        {0, 0x74, -1, K::Pass, K::Pass},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("modifier " + std::to_string(c.modifier) + " key " + std::to_string(c.key));
        AcceleratorChecks all;
        all.fill(true);
        AcceleratorChecks none;
        none.fill(false);
        // Rows without a box are judged against all boxes on and all boxes off, so their verdicts
        // cannot depend on any box.
        if (c.checkBox >= 0) {
            // Its own box decides, whatever the others say.
            AcceleratorChecks only = none;
            only[static_cast<std::size_t>(c.checkBox)] = true;
            AcceleratorChecks allBut = all;
            allBut[static_cast<std::size_t>(c.checkBox)] = false;
            EXPECT_EQ(JudgeAccelerator(c.modifier, c.key, only), c.whenChecked);
            EXPECT_EQ(JudgeAccelerator(c.modifier, c.key, allBut), c.whenUnchecked);
        } else {
            EXPECT_EQ(JudgeAccelerator(c.modifier, c.key, all), c.whenChecked);
            EXPECT_EQ(JudgeAccelerator(c.modifier, c.key, none), c.whenUnchecked);
        }
    }
}

// Rows show what is removed from a typed name: slashes and backslashes, control characters
// including NUL and DEL, runs of two or more dots and a leading dot. A single inner dot, as in
// a.b, stays, and .bmp is appended in every row, even to an empty result.
TEST(PageCommandRulesTest, BitmapNamesStayInTheirFolder) {
    struct Case {
        std::string typed;
        std::string expected;
    } cases[] = {
        {"Bitmap name", "Bitmap name.bmp"},
        {"", ".bmp"},
        {"../x", "x.bmp"},
        {"a/b", "ab.bmp"},
        {"a\\b", "ab.bmp"},
        {"../../etc/passwd", "etcpasswd.bmp"},
        {"....//x", "x.bmp"},
        {".../x", "x.bmp"},
        {".hidden", "hidden.bmp"},
        {"...", ".bmp"},
        {"/", ".bmp"},
        {"a..b", "ab.bmp"},
        {"a.b", "a.b.bmp"},
        {std::string("line\r\nbreak\ttab\x7f"), "linebreaktab.bmp"},
        {std::string("nul\0x", 5), "nulx.bmp"},
        {"Ünïcödé ok", "Ünïcödé ok.bmp"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        EXPECT_EQ(BitmapFileName(c.typed), c.expected);
    }
    // A long name is cut, never in the middle of a character.
    std::string typed = "x";
    // The typed name is 1 byte plus 150 two-byte characters, 301 bytes, so the cut has to land on
    // a character boundary for g_utf8_validate to accept it.
    for (int i = 0; i < 150; ++i) {
        typed += "é";
    }
    const std::string cut = BitmapFileName(typed);
    // The whole name, suffix included, must fit in 204 bytes, and the last check shows the suffix
    // survives the cut.
    EXPECT_LE(cut.size(), 204u);
    EXPECT_TRUE(g_utf8_validate(cut.c_str(), static_cast<gssize>(cut.size()), nullptr)) << cut;
    EXPECT_EQ(cut.substr(cut.size() - 4), ".bmp");
}

TEST(PageCommandRulesTest, ReplacementHtmlHasItsTwelveParagraphs) {
    const std::string html = ReplacementHtml();
    // rfind with a start position of 0 can only match at the very beginning, so this is a
    // starts-with check.
    EXPECT_EQ(html.rfind("<html><body><base><h1>Stream Test</h1>", 0), 0u);
    std::size_t count = 0;
    // Each search restarts one past the last hit, so every opening tag is counted exactly once.
    for (std::size_t at = html.find("<p>"); at != std::string::npos;
         at = html.find("<p>", at + 1)) {
        ++count;
    }
    EXPECT_EQ(count, 12u);
    // Paragraphs carry numbers, and this checks that paragraph 10 is followed directly by
    // paragraph 11.
    EXPECT_NE(html.find("<p>10 This HTML content is being loaded from a stream.</p><p>11 "),
              std::string::npos);
    EXPECT_EQ(html.substr(html.size() - 14), "</body></html>");
}

}  // namespace
}  // namespace vz
