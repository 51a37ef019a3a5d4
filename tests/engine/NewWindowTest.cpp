/*
 * Tests how a page's request for a new window, made by a script's window.open or by a link with a
 * target that the page clicks itself, is raised on the main control and then honoured. The
 * handler's answer decides where the page loads. Handing back another control's browser makes it
 * load there, cancelling makes it load nowhere, and leaving it unanswered makes it load in the
 * opener's own browser. The fixture serves the pages from a loopback server, adds one browser to
 * each of two control windows and records every completed load on both. Each test connects its own
 * handler before navigating the opener, then waits on what was recorded.
 */
#include <gtest/gtest.h>

#include "EngineTestSupport.h"

namespace vz::test {
namespace {

// Pages that ask for a new window on load: a script's window.open and a link with a
// target, clicked by the page itself.
class NewWindows : public ::testing::Test {
  protected:
    // Every page is registered before any navigation, and the load recorders are connected only
    // once both browsers have been added and waited for.
    void SetUp() override {
        server_.Page("/popup", "<html><head><title>Popup page</title></head><body>p</body></html>");
        server_.Page("/open",
                     "<html><body><script>window.open('/popup', 'w', 'width=300');"
                     "</script></body></html>");
        server_.Page("/blank",
                     "<html><body><a id='l' href='/popup' target='_blank'>x</a>"
                     "<script>document.getElementById('l').click();</script>"
                     "</body></html>");
        opener_ = main_.AddBrowserAndWait();
        target_ = popup_.AddBrowserAndWait();
        popup_.Control().DocumentComplete.connect(
            [this](BrowserId id, const std::string& url, bool) {
                // Each entry is "<id> <url>", so one string shows both which browser loaded and
                // what. With target_ 7 it would read "7 " followed by the popup URL.
                popupLoaded_.push_back(std::to_string(id) + " " + url);
            });
        main_.Control().DocumentComplete.connect(
            [this](BrowserId, const std::string& url, bool) { mainLoaded_.push_back(url); });
    }

    // Declared before the windows, so they outlive every handler that writes into them.
    std::vector<std::string> popupLoaded_;
    std::vector<std::string> mainLoaded_;
    TestServer server_;
    ControlWindow main_;
    ControlWindow popup_{400, 300};
    BrowserId opener_ = 0;
    BrowserId target_ = 0;
};

TEST_F(NewWindows, HandedBackToAnotherControlTheNewPageLoadsThereUnderTheSameId) {
    // Both pages take the same path. popupLoaded_ is cleared each round so that entry 0 is this
    // page's load, and the handler is disconnected after each round so the second page meets a
    // fresh handler.
    for (const char* page : {"/open", "/blank"}) {
        popupLoaded_.clear();
        std::vector<std::string> asked;
        sigc::connection conn = main_.Control().NewWindow3.connect(
            [&](BrowserId id, NewWindowTarget& target, bool& cancel, std::uint32_t,
                const std::string& opener, const std::string& url) {
                asked.push_back(opener + " -> " + url);
                // Handing back the popup control's browser object for target_ redirects the load
                // into that browser. cancel is left false.
                target = popup_.Control().BrowserObject(target_);
            });
        main_.Control().Navigate(opener_, server_.Url(page));
        ASSERT_TRUE(WaitFor([&] { return !popupLoaded_.empty(); })) << page;
        conn.disconnect();
        // Exactly one request per page, with the opener being the page itself.
        EXPECT_EQ(asked,
                  (std::vector<std::string>{server_.Url(page) + " -> " + server_.Url("/popup")}))
            << page;
        EXPECT_EQ(popupLoaded_[0], std::to_string(target_) + " " + server_.Url("/popup"));
        // The popup control still has one browser, so the new window reused target_ instead of
        // adding a browser.
        EXPECT_EQ(popup_.Control().BrowserCount(), 1);
        // The title may be reported just after the load completes.
        WaitFor([&] { return popup_.Control().LocationName(target_) == "Popup page"; }, 3000);
        EXPECT_EQ(popup_.Control().LocationName(target_), "Popup page");
        // The main control gained no browser either.
        EXPECT_EQ(main_.Control().BrowserCount(), 1);
    }
}

// The popup control's BeforeNavigate2 cancels everything. The test shows that the redirected load
// is still offered to it, and that cancelling there stops the load before any request reaches the
// server.
TEST_F(NewWindows, TheTargetControlsNavigationCheckStillApplies) {
    std::vector<std::string> checked;
    popup_.Control().BeforeNavigate2.connect(
        [&](BrowserId, const std::string& url, bool, bool& cancel) {
            checked.push_back(url);
            cancel = true;
        });
    main_.Control().NewWindow3.connect(
        [&](BrowserId, NewWindowTarget& target, bool&, std::uint32_t, const std::string&,
            const std::string&) { target = popup_.Control().BrowserObject(target_); });
    main_.Control().Navigate(opener_, server_.Url("/open"));
    ASSERT_TRUE(WaitFor([&] { return !checked.empty(); }));
    // Gives any load that slipped past the cancel time to show up in popupLoaded_ or in the
    // server's request log.
    Pump(300);
    EXPECT_EQ(checked[0], server_.Url("/popup"));
    EXPECT_TRUE(popupLoaded_.empty());
    EXPECT_EQ(std::count(server_.Requests().begin(), server_.Requests().end(), "/popup"), 0);
}

TEST_F(NewWindows, CancelledWindowsOpenNowhere) {
    main_.Control().NewWindow3.connect([&](BrowserId, NewWindowTarget&, bool& cancel, std::uint32_t,
                                           const std::string&,
                                           const std::string&) { cancel = true; });
    // NavigateAndWait returns once the opener's own /open load is done. The pump then leaves room
    // for a popup load that should never come.
    ASSERT_TRUE(main_.NavigateAndWait(opener_, server_.Url("/open")));
    Pump(500);
    EXPECT_TRUE(popupLoaded_.empty());
    // A cancelled window leaves the opener on the page that asked for it.
    EXPECT_EQ(main_.Control().LocationURL(opener_), server_.Url("/open"));
    EXPECT_EQ(std::count(server_.Requests().begin(), server_.Requests().end(), "/popup"), 0);
}

// The handler only counts calls, leaving target unset and cancel false. The popup then replaces
// /open in the opener's browser, and no browser is added.
TEST_F(NewWindows, AnUnansweredWindowLoadsInTheOpenersBrowser) {
    int asked = 0;
    main_.Control().NewWindow3.connect([&](BrowserId, NewWindowTarget&, bool&, std::uint32_t,
                                           const std::string&, const std::string&) { ++asked; });
    main_.Control().Navigate(opener_, server_.Url("/open"));
    ASSERT_TRUE(WaitFor([&] {
        return main_.Control().LocationURL(opener_) == server_.Url("/popup") &&
               main_.Control().ReadyState(opener_) == ready::kComplete;
    }));
    EXPECT_EQ(asked, 1);
    EXPECT_EQ(main_.Control().BrowserCount(), 1);
}

// Only NewWindow2 is connected here. Its handler redirects just like the NewWindow3 handlers do.
TEST_F(NewWindows, TheOlderEventServesWindowsThatListenOnlyToIt) {
    int older = 0;
    main_.Control().NewWindow2.connect([&](BrowserId id, NewWindowTarget& target, bool&) {
        // The bool adds 1 only when the event names the opener's browser.
        older += id == opener_;
        target = popup_.Control().BrowserObject(target_);
    });
    main_.Control().Navigate(opener_, server_.Url("/open"));
    ASSERT_TRUE(WaitFor([&] { return !popupLoaded_.empty(); }));
    EXPECT_EQ(older, 1);
}

// The opened /resizer page calls resizeTo(320, 240). The popup control reports each width and
// height it is asked to set.
TEST_F(NewWindows, ScriptResizesAreReported) {
    server_.Page("/resizer",
                 "<html><body><script>window.resizeTo(320, 240);</script></body></html>");
    std::vector<long> widths, heights;
    popup_.Control().WindowSetWidth.connect([&](BrowserId, long w) { widths.push_back(w); });
    popup_.Control().WindowSetHeight.connect([&](BrowserId, long h) { heights.push_back(h); });
    main_.Control().NewWindow3.connect(
        [&](BrowserId, NewWindowTarget& target, bool&, std::uint32_t, const std::string&,
            const std::string&) { target = popup_.Control().BrowserObject(target_); });
    // Registered after SetUp but before the navigation that needs it.
    server_.Page("/open-resizer",
                 "<html><body><script>window.open('/resizer');</script></body></html>");
    main_.Control().Navigate(opener_, server_.Url("/open-resizer"));
    // The first geometry is the window's own; the script's resize follows.
    WaitFor(
        [&] {
            // Only the last reported values are compared, because earlier ones may be the window's
            // own geometry. WaitFor's result is ignored, and the expectations below print the full
            // lists on a mismatch.
            return !widths.empty() && widths.back() == 320 && !heights.empty() &&
                   heights.back() == 240;
        },
        5000);
    ASSERT_FALSE(widths.empty());
    EXPECT_EQ(widths.back(), 320) << ::testing::PrintToString(widths);
    EXPECT_EQ(heights.back(), 240) << ::testing::PrintToString(heights);
}

}  // namespace
}  // namespace vz::test
