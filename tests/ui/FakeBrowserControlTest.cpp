#include "FakeBrowserControl.h"

#include <gtest/gtest.h>

namespace vz::test {
namespace {

// The window tests lean on the fake behaving like the control where it matters: ids,
// the browser in front, and values written back by handlers.
TEST(FakeBrowserControlTest, KeepsBrowsersAndRecordsCalls) {
    FakeBrowserControl c;
    c.settings.startAddress = "http://start/";
    BrowserId a = c.AddBrowser();
    BrowserId b = c.AddBrowser();
    EXPECT_EQ(c.FrontBrowser(), a);
    c.Navigate(b, "http://x/");
    EXPECT_EQ(c.LastCall(), "Navigate 2 http://x/");
    EXPECT_EQ(c.LocationURL(a), "http://start/");
    EXPECT_TRUE(c.RemoveBrowser(a));
    EXPECT_EQ(c.FrontBrowser(), b);
    EXPECT_EQ(c.BrowserCount(), 1);
}

TEST(FakeBrowserControlTest, EventsCarryValuesBackFromHandlers) {
    FakeBrowserControl c;
    FakeBrowserControl popup;
    BrowserId target = popup.AddBrowser();
    c.BeforeNavigate2.connect([](BrowserId, const std::string& url, bool, bool& cancel) {
        cancel = url.rfind("file:", 0) == 0;
    });
    c.NewWindow3.connect([&](BrowserId, NewWindowTarget& t, bool&, std::uint32_t,
                             const std::string&,
                             const std::string&) { t = popup.BrowserObject(target); });
    bool cancel = false;
    c.BeforeNavigate2(1, "file:///etc/passwd", true, cancel);
    EXPECT_TRUE(cancel);
    NewWindowTarget t;
    bool cancelWindow = false;
    c.NewWindow3(1, t, cancelWindow, 0, "http://a/", "http://b/");
    EXPECT_EQ(t.control, &popup);
    EXPECT_EQ(t.id, target);
}

}  // namespace
}  // namespace vz::test
