/*
 * Checks the page tool windows that the main window's menus open: the cookie and cache manager,
 * the thumbnails, the magnifier and the about box. The browser engine is replaced by
 * FakeBrowserControl, which holds cookies, visited pages and site data and records each call as a
 * text line. The fixture creates and registers each tool form in AppForms before it builds and
 * loads frmWB, and TearDown destroys them in reverse order. Confirmation boxes are answered
 * through queued message box answers, so no test waits on a dialog. The tests compare listed
 * lines, the fake's remaining data and the recorded calls.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "FakeBrowserControl.h"
#include "ProgramState.h"
#include "UiTestSupport.h"
#include "browser/AppForms.h"
#include "browser/frmWB.h"
#include "core/BuildSettings.h"
#include "core/modMain.h"
#include "tools/AboutTexts.h"
#include "tools/UrlCache.h"
#include "tools/frmAbout.h"
#include "tools/frmCacheCookies.h"
#include "tools/frmMagnifier.h"
#include "tools/frmThumbs.h"
#include "winctl/MessageBox.h"

namespace vz {
namespace {

namespace fs = std::filesystem;
using test::FakeBrowserControl;
using Texts = std::vector<std::string>;

// The main window and the page tools with a fake control that keeps two cookies, two
// visited pages and one site's cached data.
class PageToolsUi : public ::testing::Test {
  protected:
    void SetUp() override {
        winctl::ResetDialogSeams();
        // Cookies are given as domain, path and value. The leading dot of .example.com is dropped
        // in the list but kept in the call that deletes the cookie.
        fake_.cookies = {{"127.0.0.1", "/", "a"}, {".example.com", "/shop", "b"}};
        fake_.visited = {"http://127.0.0.1/page", "https://example.com/"};
        fake_.siteData = {{"example.com", "disk cache"}};
        thumbs_ = std::make_unique<frmThumbs>();
        thumbs_->Form_Load();
        AppForms().thumbs = thumbs_.get();
        cache_ = std::make_unique<frmCacheCookies>();
        cache_->Form_Load();
        AppForms().cacheCookies = cache_.get();
        magnifier_ = std::make_unique<frmMagnifier>();
        AppForms().magnifier = magnifier_.get();
        // frmWB gets the fake engine and the temporary program folder, where the about test writes
        // credits.txt.
        wb_ = std::make_unique<frmWB>(fake_, nullptr, state_.Dir().Path());
        AppForms().wb = wb_.get();
        wb_->Form_Load();
        // The user name appears in every cookie and visited line, so it is read once here.
        user_ = CacheUserName();
    }
    void TearDown() override {
        winctl::ResetDialogSeams();
        wb_.reset();
        magnifier_.reset();
        cache_.reset();
        thumbs_.reset();
        // Runs the main loop briefly so events still pending from the destroyed windows are
        // handled before the next test.
        test::PumpFor(20);
    }
    Texts Lines() const {
        Texts lines;
        for (int i = 0; i < cache_->LineCount(); ++i) {
            lines.push_back(cache_->LineText(i));
        }
        return lines;
    }
    // Matches a whole recorded call line, not a prefix.
    bool Called(const std::string& call) const {
        return std::find(fake_.calls.begin(), fake_.calls.end(), call) != fake_.calls.end();
    }

    test::ScopedProgramState state_;
    FakeBrowserControl fake_;
    std::unique_ptr<frmThumbs> thumbs_;
    std::unique_ptr<frmCacheCookies> cache_;
    std::unique_ptr<frmMagnifier> magnifier_;
    std::unique_ptr<frmWB> wb_;
    std::string user_;
};

TEST_F(PageToolsUi, CacheWindowStartsEmptyAndListsByDisplayChoice) {
    wb_->items["mnuCacheCookie"]->activate();
    ASSERT_TRUE(cache_->get_visible());
    EXPECT_EQ(cache_->get_title(), "Cookies and Cache Manager");
    EXPECT_EQ(cache_->LineCount(), 0) << "filled only through the Display menu";

    const std::string cookieA = "Cookie:" + user_ + "@127.0.0.1/ (a)";
    const std::string cookieB = "Cookie:" + user_ + "@example.com/shop (b)";
    const std::string visitedA = "Visited: " + user_ + "@http://127.0.0.1/page";
    const std::string visitedB = "Visited: " + user_ + "@https://example.com/";
    const std::string data = "Website data: example.com (disk cache)";
    struct Case {
        int item;
        Texts lines;
    } cases[] = {
        {0, {cookieA, cookieB, visitedA, visitedB, data}},
        {1, {cookieA, cookieB}},
        {2, {visitedA, visitedB}},
    };
    // Display item 0 lists everything, item 1 lists cookies only and item 2 lists visited pages
    // only.
    for (const Case& c : cases) {
        cache_->mnuAll[static_cast<std::size_t>(c.item)]->activate();
        EXPECT_EQ(Lines(), c.lines) << "Display item " << c.item;
    }
    EXPECT_EQ(cache_->mnuAll[1]->get_label(), "Cookies only");
    EXPECT_EQ(cache_->mnuAll[2]->get_label(), "Cache only");

    // Closing hides the window, and reopening it shows an empty list again.
    cache_->mnuClose.activate();
    EXPECT_FALSE(cache_->get_visible());
    wb_->items["mnuCacheCookie"]->activate();
    EXPECT_EQ(cache_->LineCount(), 0) << "closing empties the list";
}

TEST_F(PageToolsUi, CacheWindowRemovesMarkedAndAllEntriesAfterAskingOnce) {
    wb_->items["mnuCacheCookie"]->activate();
    cache_->mnuAll[0]->activate();
    ASSERT_EQ(cache_->LineCount(), 5);
    cache_->ToggleLine(0);
    cache_->ToggleLine(2);
    cache_->ToggleLine(4);
    cache_->ToggleLine(4);  // ticked twice: unmarked again
    EXPECT_EQ(cache_->LineMark(0), 1);
    EXPECT_EQ(cache_->LineMark(4), 0);

    // No leaves the engine and the list as they are.
    for (auto menu :
         {&frmCacheCookies::mnuRemoveChecked_Click, &frmCacheCookies::mnuRemoveAll_Click}) {
        // For both remove commands, a No answer leaves the list and the engine's data untouched.
        // Each command is called through a member pointer.
        winctl::QueueMessageBoxAnswer(mb::kIdNo);
        ((*cache_).*menu)();
        EXPECT_EQ(cache_->LineCount(), 5);
        EXPECT_EQ(fake_.cookies.size(), 2u);
        EXPECT_EQ(fake_.visited.size(), 2u);
    }
    ASSERT_EQ(winctl::ShownMessageBoxes().size(), 2u);
    EXPECT_EQ(winctl::ShownMessageBoxes()[0].text, "Proceed to remove checked entries?");
    EXPECT_EQ(winctl::ShownMessageBoxes()[0].flags, 36);
    EXPECT_EQ(winctl::ShownMessageBoxes()[1].text, "Proceed to remove all entries?");

    // Yes removes the two marked lines. The three unmarked lines stay, in their order.
    winctl::QueueMessageBoxAnswer(mb::kIdYes);
    cache_->mnuRemoveChecked.activate();
    EXPECT_EQ(Lines(), (Texts{"Cookie:" + user_ + "@example.com/shop (b)",
                              "Visited: " + user_ + "@https://example.com/",
                              "Website data: example.com (disk cache)"}));
    EXPECT_TRUE(Called("DeleteStoredCookie 127.0.0.1/ a"));
    EXPECT_TRUE(Called("DeleteVisitedPage http://127.0.0.1/page"));
    EXPECT_EQ(fake_.cookies.size(), 1u);
    EXPECT_EQ(fake_.siteData.size(), 1u) << "an unmarked line stays in the engine";

    winctl::QueueMessageBoxAnswer(mb::kIdYes);
    cache_->mnuRemoveAll.activate();
    EXPECT_EQ(cache_->LineCount(), 0);
    EXPECT_TRUE(fake_.cookies.empty());
    EXPECT_TRUE(fake_.visited.empty());
    EXPECT_TRUE(fake_.siteData.empty());
    EXPECT_TRUE(Called("DeleteStoredCookie .example.com/shop b"))
        << "the cookie is named to the engine as the engine keeps it";
}

// Rows 0 and 4, a cookie and site data, carry no address, so double-clicking them makes no engine
// call and leaves the window open. Row 3, a visited page, stops the current tab, navigates it
// there and hides the window.
TEST_F(PageToolsUi, DoubleClickOpensOnlyVisitedAddressesInTheCurrentTab) {
    const BrowserId current = wb_->CurrentBrowserId();
    ASSERT_GE(current, 1);
    wb_->items["mnuCacheCookie"]->activate();
    cache_->mnuAll[0]->activate();
    fake_.Clear();
    cache_->List1_DblClick(0);  // a cookie: no address
    cache_->List1_DblClick(4);  // website data: no user, no address
    EXPECT_TRUE(fake_.calls.empty());
    EXPECT_TRUE(cache_->get_visible());

    cache_->List1_DblClick(3);
    EXPECT_FALSE(cache_->get_visible());
    EXPECT_EQ(fake_.calls,
              (Texts{"Stop " + std::to_string(current),
                     "Navigate " + std::to_string(current) + " https://example.com/"}));
}

// Three tabs with tab 1 selected, so the pictures start at tab 1 and only tabs 1 and 2 are drawn,
// each at 120x120. Their places are stacked at y 5 and y 130.
TEST_F(PageToolsUi, ThumbnailsStartWithTheCurrentTab) {
    wb_->AddWB("http://second/");
    wb_->AddWB("http://third/");
    ASSERT_EQ(wb_->Tabs().Count(), 3);
    wb_->ChangeTabSelection(1);
    fake_.Clear();
    wb_->items["mnuViewThumbs"]->activate();
    ASSERT_TRUE(thumbs_->get_visible());
    EXPECT_EQ(thumbs_->get_title(), "Thumbnails");
    const auto ids = wb_->TabBrowserIds();
    Texts draws;
    for (const std::string& call : fake_.calls) {
        if (call.rfind("DrawPage", 0) == 0) {
            draws.push_back(call);
        }
    }
    EXPECT_EQ(draws, (Texts{"DrawPage " + std::to_string(ids[1]) + " 120x120",
                            "DrawPage " + std::to_string(ids[2]) + " 120x120"}));
    ASSERT_EQ(thumbs_->Places().size(), 2u);
    EXPECT_EQ(thumbs_->Places()[0].y, 5);
    EXPECT_EQ(thumbs_->Places()[1].y, 130);

    // The size changes the window's width, not the pictures.
    const int scrollBar = frmThumbs::ScrollBarWidth();
    EXPECT_GT(scrollBar, 0);
    // Size items 1 and 2 give 160 and 200. The width is scroll bar + size + 15, so a 16-pixel
    // scroll bar with item 2 gives 231.
    for (int index : {1, 2}) {
        thumbs_->mnuSize[static_cast<std::size_t>(index)]->activate();
        EXPECT_TRUE(thumbs_->mnuSize[static_cast<std::size_t>(index)]->get_active());
        EXPECT_EQ(thumbs_->ThumbSize(), 160 + 40 * (index - 1));
        const int wanted = scrollBar + thumbs_->ThumbSize() + 15;
        EXPECT_EQ(thumbs_->LayoutWidth(), wanted);
        int w = 0;
        int h = 0;
        // The window's actual size changes only after the main loop has run, so the test waits for
        // it.
        EXPECT_TRUE(test::PumpUntil([&] {
            thumbs_->get_size(w, h);
            return w == wanted;
        })) << "size item "
            << index << ": " << w << " wide, not " << wanted;
    }
    EXPECT_EQ(thumbs_->Places()[0].tabIndex, 1) << "the old pictures stay until a repaint";

    // A click on the second picture selects its tab.
    thumbs_->ClickAt(10, 140);
    EXPECT_EQ(wb_->Tabs().Selection(), 2);
}

// The magnifier's size checks need the picture's real allocation, so the test waits until it is
// wider than 1.
TEST_F(PageToolsUi, MagnifierZoomSetsTheSourceRectangle) {
    wb_->items["mnuMagnifier"]->activate();
    ASSERT_TRUE(magnifier_->get_visible());
    EXPECT_EQ(magnifier_->get_title(), "Magnifier");
    ASSERT_TRUE(test::PumpUntil([&] { return magnifier_->Picture2.get_allocated_width() > 1; }));
    EXPECT_TRUE(magnifier_->TimerRunning());
    const int w = magnifier_->Picture2.get_allocated_width();
    const int h = magnifier_->Picture2.get_allocated_height();
    ASSERT_EQ(magnifier_->comZoom.get_active_text(), "2x");
    // Items 0 to 8 give zoom 2 to 10. The source is the picture's size divided by the zoom and
    // rounded half to even, so a width of 300 at 4x gives 75.
    for (int index = 0; index < 9; ++index) {
        magnifier_->comZoom.set_active(index);
        EXPECT_EQ(magnifier_->Zoom(), index + 2);
        EXPECT_EQ(magnifier_->Source().width, RoundHalfEven(double(w) / (index + 2)));
        EXPECT_EQ(magnifier_->Source().height, RoundHalfEven(double(h) / (index + 2)));
    }
    // Centred on the pointer, at the screen's corner too.
    for (auto [x, y] : {std::pair{0, 0}, std::pair{700, 500}}) {
        ASSERT_TRUE(test::Xdotool("mousemove " + std::to_string(x) + " " + std::to_string(y)));
        magnifier_->CaptureAroundPointer();
        const SourceRect s = magnifier_->Source();
        EXPECT_EQ(s.left, RoundHalfEven(x - s.width / 2.0));
        EXPECT_EQ(s.top, RoundHalfEven(y - s.height / 2.0));
    }
    EXPECT_LE(magnifier_->Source().left, 700);

    // Closing stops the capture timer, and showing the window again restarts it.
    magnifier_->cmdExit.clicked();
    EXPECT_FALSE(magnifier_->get_visible());
    EXPECT_FALSE(magnifier_->TimerRunning()) << "the copying stops with the window";
    wb_->items["mnuMagnifier"]->activate();
    EXPECT_TRUE(magnifier_->TimerRunning()) << "and starts again when it shows";
}

TEST_F(PageToolsUi, AboutShowsTitleVersionAndCredits) {
    // Written in binary mode so the \r\n reaches the about box unchanged, where it must appear
    // verbatim.
    std::ofstream(state_.Dir() / "credits.txt", std::ios::binary) << "Made by the kiosk team\r\n";
    wb_->items["mnuWBHelpAbout"]->activate();
    frmAbout* about = wb_->AboutBox();
    ASSERT_NE(about, nullptr);
    EXPECT_TRUE(about->get_visible());
    EXPECT_EQ(about->get_title(), std::string("About ") + build::kProductName);
    EXPECT_EQ(about->lblVersion.get_text(), std::string("Version ") + build::kVersion);
    EXPECT_EQ(about->lblTitle.get_text(), build::kProductName);
    EXPECT_FALSE(about->lblDescription.get_text().empty());
    EXPECT_EQ(about->Text1.get_buffer()->get_text(), "Made by the kiosk team\r\n");
    EXPECT_FALSE(about->Text1.get_editable());

    // The about box is released after the click, so AboutBox() becomes null once the main loop has
    // run.
    about->cmdOK.clicked();
    EXPECT_TRUE(test::PumpUntil([&] { return wb_->AboutBox() == nullptr; }))
        << "the box is unloaded when closed";
}

}  // namespace
}  // namespace vz
