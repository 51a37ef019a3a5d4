/*
 * Tests the main browser form together with its page tools: the cache and cookie list, the tab
 * thumbnails and the magnifier. They run on a real control against a loopback server whose pages
 * set cookies and record the Cookie header they receive. SetUp saves the start URL and builds the
 * tool forms, registering each one in AppForms before the main form is built, loaded and shown; it
 * then waits until the current tab shows /start. Tests drive menu items and form methods, then
 * check list lines, sampled pixels or the cookies of the next request. TearDown destroys the forms
 * in the reverse of their creation order.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "EngineTestSupport.h"
#include "ProgramState.h"
#include "browser/AppForms.h"
#include "browser/frmWB.h"
#include "core/CRegSettings.h"
#include "core/WindowPlacement.h"
#include "core/modMain.h"
#include "kiosk/Timers.h"
#include "tools/UrlCache.h"
#include "tools/frmCacheCookies.h"
#include "tools/frmMagnifier.h"
#include "tools/frmThumbs.h"
#include "winctl/MessageBox.h"

namespace vz::test {
namespace {

// Zero margins and full height make the whole view one colour. With "rgb(255,0,0)", any pixel
// PixelAt samples inside the page reads 0xFF0000.
std::string SolidPage(const char* colour) {
    return std::string("<html><head><style>html,body{margin:0;height:100%;background:") + colour +
           "}</style></head><body></body></html>";
}

// ARGB32 pixel of a surface, as 0xRRGGBB.
unsigned PixelAt(const Cairo::RefPtr<Cairo::ImageSurface>& surface, int x, int y) {
    // Flushing first puts pending drawing into memory. The row starts y times stride bytes in, the
    // pixel is x 32-bit words along, and the mask drops the alpha byte. For example, opaque red
    // 0xFFFF0000 gives 0xFF0000.
    surface->flush();
    const unsigned char* row = surface->get_data() + y * surface->get_stride();
    const auto* pixel = reinterpret_cast<const std::uint32_t*>(row) + x;
    return *pixel & 0xFFFFFFu;
}

// The main window with the real control and the page tools, against a loopback server
// whose pages set cookies and echo the ones they get.
class PageTools : public ::testing::Test {
  protected:
    void SetUp() override {
        winctl::ResetDialogSeams();
        // Cookie names of this test only: the engine's cookie jar is shared by the process.
        suffix_ = std::to_string(g_get_monotonic_time());
        // The value saved under "URL_DEFALT" is the page that SetUp later waits to see in the
        // first tab.
        Settings().SaveRunSetting(kSettingsKey, "URL_DEFALT", server_.Url("/start"));
        server_.Page("/start", SolidPage("rgb(255,0,0)"));
        server_.Page("/green", SolidPage("rgb(0,255,0)"));
        server_.Page("/blue", SolidPage("rgb(0,0,255)"));
        server_.Handle("/set", [this](const std::string&, SoupServerMessage*) {
            TestServer::Response r;
            r.body = "<html><body>set</body></html>";
            // The second cookie is HttpOnly, so the test can check that such cookies are still
            // listed and removed.
            r.headers = {{"Set-Cookie", "first" + suffix_ + "=1; Path=/"},
                         {"Set-Cookie", "second" + suffix_ + "=2; Path=/; HttpOnly"}};
            return r;
        });
        server_.Handle("/echo", [this](const std::string&, SoupServerMessage* msg) {
            const char* cookie = soup_message_headers_get_one(
                soup_server_message_get_request_headers(msg), "Cookie");
            // A request without a Cookie header is recorded as an empty string.
            lastCookie_ = cookie ? cookie : "";
            // The counter lets CookieOfNextRequest tell that a fresh request arrived, rather than
            // relying on a stale lastCookie_.
            ++echoes_;
            TestServer::Response r;
            r.body = "<html><body>echo</body></html>";
            return r;
        });
        thumbs_ = std::make_unique<frmThumbs>();
        thumbs_->Form_Load();
        // Each tool form is registered in AppForms before frmWB is built and loaded.
        AppForms().thumbs = thumbs_.get();
        cache_ = std::make_unique<frmCacheCookies>();
        cache_->Form_Load();
        AppForms().cacheCookies = cache_.get();
        magnifier_ = std::make_unique<frmMagnifier>();
        AppForms().magnifier = magnifier_.get();
        wb_ = std::make_unique<frmWB>(control_, Glib::wrap(control_.Widget()), state_.Dir().Path());
        AppForms().wb = wb_.get();
        // Only top-level completions are recorded, so frames cannot satisfy Open's wait.
        control_.DocumentComplete.connect([this](BrowserId, const std::string& url, bool top) {
            if (top) {
                completed_.push_back(url);
            }
        });
        wb_->Form_Load();
        wb_->show();
        // An ASSERT in SetUp stops the test when the start page never shows.
        ASSERT_TRUE(WaitFor([&] { return Shows(wb_->CurrentBrowserId(), "/start"); }));
    }
    void TearDown() override {
        winctl::ResetDialogSeams();
        wb_.reset();
        magnifier_.reset();
        cache_.reset();
        thumbs_.reset();
    }

    bool Shows(BrowserId id, const std::string& path) {
        // A matching URL counts only once the ready state is complete.
        return control_.LocationURL(id) == server_.Url(path) &&
               control_.ReadyState(id) == ready::kComplete;
    }
    // Loads a page into the current tab and waits until it is complete.
    bool Open(const std::string& path) {
        const BrowserId id = wb_->CurrentBrowserId();
        // Cleared before navigating, so an earlier completion of the same URL cannot end the wait.
        completed_.clear();
        control_.Navigate(id, server_.Url(path));
        return WaitFor([&] {
            return std::find(completed_.begin(), completed_.end(), server_.Url(path)) !=
                   completed_.end();
        });
    }
    // The Cookie header of a fresh request to the echo page.
    std::string CookieOfNextRequest() {
        const int before = echoes_;
        // On failure, "(no request)" is returned, which matches neither a cookie nor "". Later
        // checks then fail and show it.
        if (!Open("/echo") || !WaitFor([&] { return echoes_ > before; })) {
            return "(no request)";
        }
        return lastCookie_;
    }
    std::vector<std::string> Lines() const {
        std::vector<std::string> lines;
        for (int i = 0; i < cache_->LineCount(); ++i) {
            lines.push_back(cache_->LineText(i));
        }
        return lines;
    }
    int LineOf(const std::string& text) const {
        const auto lines = Lines();
        auto it = std::find(lines.begin(), lines.end(), text);
        // Returns -1 when the text is not listed.
        return it == lines.end() ? -1 : static_cast<int>(it - lines.begin());
    }

    ScopedProgramState state_;
    TestServer server_;
    kwWB control_;
    std::unique_ptr<frmThumbs> thumbs_;
    std::unique_ptr<frmCacheCookies> cache_;
    std::unique_ptr<frmMagnifier> magnifier_;
    std::unique_ptr<frmWB> wb_;
    std::string suffix_;
    std::string lastCookie_;
    std::vector<std::string> completed_;
    int echoes_ = 0;
};

TEST_F(PageTools, CookiesAreListedAndRemovedFromTheEngine) {
    ASSERT_TRUE(Open("/set"));
    const std::string first = "first" + suffix_ + "=1";
    const std::string second = "second" + suffix_ + "=2";
    // Baseline check: both cookies travel before anything is removed.
    const std::string both = CookieOfNextRequest();
    ASSERT_NE(both.find(first), std::string::npos) << both;
    ASSERT_NE(both.find(second), std::string::npos) << both;

    wb_->items["mnuCacheCookie"]->activate();
    // Menu entry 1 is the "Cookies only" listing.
    cache_->mnuAll[1]->activate();
    const std::string user = CacheUserName();
    const int firstLine = LineOf("Cookie:" + user + "@127.0.0.1/ (first" + suffix_ + ")");
    const int secondLine = LineOf("Cookie:" + user + "@127.0.0.1/ (second" + suffix_ + ")");
    ASSERT_GE(firstLine, 0) << ::testing::PrintToString(Lines());
    ASSERT_GE(secondLine, 0) << "HttpOnly cookies are listed too";
    for (const std::string& line : Lines()) {
        EXPECT_TRUE(CacheEntryMatches(line, "cookie:")) << line;
        EXPECT_EQ(line.find("=1"), std::string::npos) << "no cookie value is shown: " << line;
    }

    // One ticked cookie goes; the other still travels with the next request.
    cache_->ToggleLine(firstLine);
    // Answers the removal's message box with Yes in advance, before the command that shows it.
    winctl::QueueMessageBoxAnswer(mb::kIdYes);
    cache_->mnuRemoveChecked.activate();
    EXPECT_EQ(LineOf("Cookie:" + user + "@127.0.0.1/ (first" + suffix_ + ")"), -1);
    std::string after = CookieOfNextRequest();
    EXPECT_EQ(after.find(first), std::string::npos) << after;
    EXPECT_NE(after.find(second), std::string::npos) << after;

    // "Remove All" under "Cookies only" empties the list and the cookie jar.
    cache_->mnuAll[1]->activate();
    ASSERT_GT(cache_->LineCount(), 0);
    winctl::QueueMessageBoxAnswer(mb::kIdYes);
    cache_->mnuRemoveAll.activate();
    EXPECT_EQ(cache_->LineCount(), 0);
    // No cookie is sent any more; an absent header also records "".
    EXPECT_EQ(CookieOfNextRequest(), "");
    cache_->mnuAll[1]->activate();
    // Listing again shows nothing, so the removal reached the engine's jar and not just the list.
    EXPECT_EQ(cache_->LineCount(), 0) << ::testing::PrintToString(Lines());
}

TEST_F(PageTools, VisitedPagesAreListedUnderCacheOnlyAndOpenOnDoubleClick) {
    ASSERT_TRUE(Open("/green"));
    ASSERT_TRUE(Open("/blue"));
    wb_->items["mnuCacheCookie"]->activate();
    // Menu entry 2 is the cache listing, which holds the visited pages.
    cache_->mnuAll[2]->activate();
    const std::string user = CacheUserName();
    const int green = LineOf("Visited: " + user + "@" + server_.Url("/green"));
    ASSERT_GE(green, 0) << ::testing::PrintToString(Lines());
    EXPECT_GE(LineOf("Visited: " + user + "@" + server_.Url("/start")), 0);
    // /blue was visited after /green, so it must come earlier in the list.
    EXPECT_LT(LineOf("Visited: " + user + "@" + server_.Url("/blue")), green) << "newest first";
    for (const std::string& line : Lines()) {
        EXPECT_TRUE(CacheEntryMatches(line, "visited:")) << line;
    }

    completed_.clear();
    // Double-clicking the /green line hides the form and loads that page in the current tab.
    cache_->List1_DblClick(green);
    EXPECT_FALSE(cache_->get_visible());
    EXPECT_TRUE(WaitFor([&] {
        return std::find(completed_.begin(), completed_.end(), server_.Url("/green")) !=
               completed_.end();
    })) << "the visited page opens in the current tab";

    // A removed visit is gone from the next listing.
    wb_->items["mnuCacheCookie"]->activate();
    cache_->mnuAll[2]->activate();
    const int start = LineOf("Visited: " + user + "@" + server_.Url("/start"));
    ASSERT_GE(start, 0);
    // Ticks the /start visit, which is then removed after a queued Yes.
    cache_->ToggleLine(start);
    winctl::QueueMessageBoxAnswer(mb::kIdYes);
    cache_->mnuRemoveChecked.activate();
    cache_->mnuAll[2]->activate();
    EXPECT_EQ(LineOf("Visited: " + user + "@" + server_.Url("/start")), -1);
}

TEST_F(PageTools, ThumbnailsShowEveryTabFromTheCurrentOneInItsColour) {
    wb_->AddWB(server_.Url("/green"));
    wb_->AddWB(server_.Url("/blue"));
    // /start plus the two added tabs; ids[1] and ids[2] are the green and blue tabs.
    ASSERT_EQ(wb_->Tabs().Count(), 3);
    const auto ids = wb_->TabBrowserIds();
    ASSERT_TRUE(WaitFor([&] {
        return Shows(static_cast<BrowserId>(ids[1]), "/green") &&
               Shows(static_cast<BrowserId>(ids[2]), "/blue");
    }));
    // With tab 0 current, all three colours appear in tab order. With tab 1 current, the
    // thumbnails begin at that tab and cover only it and the ones after it.
    struct Case {
        int current;
        std::vector<unsigned> colours;
    } cases[] = {
        {0, {0xFF0000, 0x00FF00, 0x0000FF}},
        {1, {0x00FF00, 0x0000FF}},
    };
    for (const Case& c : cases) {
        wb_->ChangeTabSelection(c.current);
        // Pages draw a moment after they become current; pictures are taken of what shows.
        std::vector<unsigned> seen;
        const bool painted = WaitFor(
            [&] {
                // Each poll reopens the thumbnails, so pictures are retaken until the pages have
                // drawn, for up to 20000 ms.
                wb_->items["mnuViewThumbs"]->activate();
                auto painting = thumbs_->Painting();
                seen.clear();
                for (const ThumbPlace& p : thumbs_->Places()) {
                    const int half = thumbs_->ThumbSize() / 2;
                    // Samples the centre of each thumbnail. A missing painting counts as 0, which
                    // matches no expected colour.
                    seen.push_back(painting ? PixelAt(painting, p.x + half, p.y + half) : 0);
                }
                return seen == c.colours;
            },
            20000);
        EXPECT_TRUE(painted) << "current tab " << c.current << ": "
                             << ::testing::PrintToString(seen);
        ASSERT_FALSE(thumbs_->Places().empty());
        EXPECT_EQ(thumbs_->Places()[0].tabIndex, c.current);
        // The first thumbnail is the current tab and sits 5 pixels from the top.
        EXPECT_EQ(thumbs_->Places()[0].y, 5);
    }
}

TEST_F(PageTools, MagnifierAtFourTimesShowsTheColourUnderThePointer) {
    // The start page, in one solid red, fills the main window.
    wb_->items["mnuMagnifier"]->activate();
    ASSERT_TRUE(magnifier_->get_visible());
    ASSERT_TRUE(magnifier_->CanReadScreen()) << "the tests run on an X11 display";
    // Entry 2 of the zoom box gives a zoom of 4, as checked next.
    magnifier_->comZoom.set_active(2);
    ASSERT_EQ(magnifier_->Zoom(), 4);
    // The pointer over the page, well away from the magnifier's own window.
    ScreenRect view;
    Glib::wrap(control_.Widget())->get_window()->get_origin(view.x, view.y);
    Gtk::Widget* viewWidget = Glib::wrap(control_.Widget());
    int vx = 0, vy = 0;
    viewWidget->translate_coordinates(*wb_, 0, 0, vx, vy);
    int wx = 0, wy = 0;
    wb_->get_window()->get_origin(wx, wy);
    // The view's screen rectangle is the form's screen origin plus the widget's offset inside the
    // form, with the widget's allocated size.
    view = {wx + vx, wy + vy, viewWidget->get_allocated_width(),
            viewWidget->get_allocated_height()};
    ScreenRect mag;
    magnifier_->get_window()->get_origin(mag.x, mag.y);
    mag.width = magnifier_->get_width();
    mag.height = magnifier_->get_height();
    int px = -1, py = -1;
    // Tries points at 15% or 85% across and 20% or 80% down, in turn. For a view at x 0 that is
    // 1000 wide, that means x 150 or 850. The first point more than 100 pixels clear of the
    // magnifier's rectangle on some side is taken.
    for (auto [fx, fy] :
         {std::pair{0.15, 0.2}, std::pair{0.85, 0.8}, std::pair{0.85, 0.2}, std::pair{0.15, 0.8}}) {
        const int x = view.x + static_cast<int>(view.width * fx);
        const int y = view.y + static_cast<int>(view.height * fy);
        // Far enough from the magnifier that the copied rectangle holds none of it.
        if (x < mag.x - 100 || x > mag.x + mag.width + 100 || y < mag.y - 100 ||
            y > mag.y + mag.height + 100) {
            px = x;
            py = y;
            break;
        }
    }
    ASSERT_GE(px, 0) << "no place on the page away from the magnifier";
    // xdotool moves the real pointer, and its exit status must be 0.
    ASSERT_EQ(std::system(("xdotool mousemove " + std::to_string(px) + " " + std::to_string(py) +
                           " >/dev/null 2>&1")
                              .c_str()),
              0);
    unsigned centre = 0;
    EXPECT_TRUE(WaitFor(
        [&] {
            auto view = magnifier_->ViewPicture();
            centre = PixelAt(view, view->get_width() / 2, view->get_height() / 2);
            // Both the centre and a pixel near the corner must be red, so the whole magnified area
            // is page and none of it is the magnifier.
            return centre == 0xFF0000 && PixelAt(view, 2, 2) == 0xFF0000;
        },
        20000))
        << std::hex << centre << " at " << std::dec << px << "," << py;
    const SourceRect s = magnifier_->Source();
    // The source is a quarter of the picture's width, rounded half to even. A 300-pixel picture
    // gives 75, and a pointer at x 500 then gives left 462.5, rounded to 462.
    EXPECT_EQ(s.width, RoundHalfEven(magnifier_->Picture2.get_allocated_width() / 4.0));
    EXPECT_EQ(s.left, RoundHalfEven(px - s.width / 2.0));
}

}  // namespace
}  // namespace vz::test
