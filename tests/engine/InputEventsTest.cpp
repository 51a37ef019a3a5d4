/*
 * Sends real pointer and key events through xdotool to the X display, then checks what the browser
 * control reports through its context-menu and key-down signals. The fixture serves one page whose
 * link, linked image and paragraph sit at fixed absolute positions. Because the window sits at the
 * display's top-left, fixed screen points land on known elements. RightClickAt connects a handler
 * for one click only and returns what it recorded. The last test also hooks the engine's own
 * context-menu signal through the control's internals to see the menu WebKit would show.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>

#include "EngineTestSupport.h"

namespace vz::test {
namespace {

// Real pointer and key events through the X server, as a visitor makes them. The window
// sits at the top-left corner of the display (there is no window manager).
void Xdotool(const std::string& args) {
    // Output is discarded, so only the exit status is checked. A failed ASSERT here returns only
    // from this helper, not from the calling test.
    const std::string command = "xdotool " + args + " >/dev/null 2>&1";
    ASSERT_EQ(std::system(command.c_str()), 0) << command;
}

class InputEvents : public ::testing::Test {
  protected:
    void SetUp() override {
        // Traced against the clicks below: the link box spans 10..210 by 10..50 and holds (50,25);
        // the 100x60 image at top 100 holds (40,120); the paragraph at top 200 holds (30,210). The
        // keydown script writes single-character keys into the title, which shows whether a key
        // reached the page.
        server_.Page("/", R"(<html><head><title>Input</title></head>
<body style="margin:0">
<a id="link" href="/target" style="position:absolute;left:10px;top:10px;width:200px;height:40px;display:block">Link text</a>
<a href="/wrapped" style="position:absolute;left:10px;top:100px;display:block"><img alt="A picture" src="/pic.png" width="100" height="60"></a>
<p style="position:absolute;left:10px;top:200px;margin:0">Plain words here</p>
<script>document.addEventListener('keydown', function (e) { if (e.key.length === 1) { document.title = 'key ' + e.key; } });</script>
</body></html>)");
        // An SVG body gives the image a real 100x60 size, so the click lands on it.
        server_.Serve("/pic.png",
                      {200,
                       "image/svg+xml",
                       "<svg xmlns='http://www.w3.org/2000/svg' width='100' height='60'>"
                       "<rect width='100' height='60' fill='green'/></svg>",
                       {}});
        // Focus goes to this browser so the key events reach it, and the pump lets focus and
        // layout settle.
        id_ = window_.AddBrowserAndWait();
        ASSERT_TRUE(window_.NavigateAndWait(id_, server_.Url("/")));
        window_.Control().SetFocus(id_);
        Pump(200);
    }

    // A type of -1 and a count of 0 mean no context-menu event arrived.
    struct Click {
        long type = -1;
        ContextElement element;
        int count = 0;
    };

    // The handler records the type and element, then sets def to useDefault, which lets the
    // engine's standard menu go on. It captures the local click by reference, so it is
    // disconnected before returning. The extra pump means a late second event would raise count.
    Click RightClickAt(int x, int y, bool useDefault = false) {
        Click click;
        sigc::connection conn = window_.Control().OnContextMenu.connect(
            [&](BrowserId id, long type, long, long, const ContextElement& element, bool& def) {
                click.type = type;
                click.element = element;
                ++click.count;
                def = useDefault;
            });
        Xdotool("mousemove " + std::to_string(x) + " " + std::to_string(y) + " click 3");
        WaitFor([&] { return click.count > 0; }, 5000);
        Pump(100);
        conn.disconnect();
        return click;
    }

    TestServer server_;
    ControlWindow window_;
    BrowserId id_ = 0;
};

TEST_F(InputEvents, RightClicksNameTheElement) {
    // (50,25) lies inside the link's 200x40 box.
    Click link = RightClickAt(50, 25);
    EXPECT_EQ(link.count, 1);
    EXPECT_EQ(link.type, ctx::kAnchor);
    EXPECT_EQ(link.element.tagName, "a");
    EXPECT_EQ(link.element.href, server_.Url("/target"));
    EXPECT_EQ(link.element.outerText, "Link text");

    // The hit is the img element, while the parent fields describe the anchor that wraps it.
    Click image = RightClickAt(40, 120);
    EXPECT_EQ(image.type, ctx::kImage);
    EXPECT_EQ(image.element.tagName, "img");
    EXPECT_EQ(image.element.alt, "A picture");
    EXPECT_EQ(image.element.src, server_.Url("/pic.png"));
    EXPECT_TRUE(image.element.hasParent);
    EXPECT_EQ(image.element.parentTagName, "a");
    EXPECT_EQ(image.element.parentHref, server_.Url("/wrapped"));

    // Plain text gives the default menu type, but the element under the pointer is still named.
    Click text = RightClickAt(30, 210);
    EXPECT_EQ(text.type, ctx::kDefault);
    EXPECT_EQ(text.element.tagName, "p");
}

TEST_F(InputEvents, KeysCanBeKeptFromThePage) {
    std::vector<std::pair<long, long>> keys;
    bool block = true;
    // Every key is recorded with its modifier, and cancel follows block, so the page sees keys
    // only once block is false.
    window_.Control().OnWBKeyDown.connect([&](BrowserId, long key, long modifier, bool& cancel) {
        keys.push_back({key, modifier});
        cancel = block;
    });
    Xdotool("mousemove 300 300");
    Xdotool("key ctrl+n");
    WaitFor([&] { return !keys.empty(); }, 3000);
    Pump(200);
    // Ctrl itself comes first (17 without a modifier), then N with Ctrl held.
    EXPECT_NE(std::find(keys.begin(), keys.end(), std::pair<long, long>{'N', 17}), keys.end())
        << ::testing::PrintToString(keys);
    // If the page had seen the N key, its script would have replaced the title.
    EXPECT_EQ(window_.Control().LocationName(id_), "Input") << "the page never saw the key";

    // Unblocked, the x key reaches the page and sets the title. The control reports it as 'X' with
    // modifier 0.
    block = false;
    keys.clear();
    Xdotool("key x");
    WaitFor([&] { return window_.Control().LocationName(id_) == "key x"; }, 3000);
    EXPECT_NE(std::find(keys.begin(), keys.end(), std::pair<long, long>{'X', 0}), keys.end())
        << ::testing::PrintToString(keys);
    EXPECT_EQ(window_.Control().LocationName(id_), "key x");
}

}  // namespace
}  // namespace vz::test

#include "browser/control/kwWBPrivate.h"

namespace vz::test {
namespace {

// The engine's standard menu, where the program asks for it, holds only items that leave
// the visitor inside the kiosk: no new windows past the popup policy, no downloads past
// the download options, no inspector.
TEST_F(InputEvents, TheStandardMenuKeepsTheVisitorInside) {
    // The private Browser gives the raw WebKitWebView, whose signals the control itself handles.
    Browser* b = window_.Control().Internals().Find(id_);
    ASSERT_NE(b, nullptr);
    std::vector<WebKitContextMenuAction> shown;
    int menus = 0;
    // A C callback gets one gpointer, so this struct carries pointers to the test's locals. The
    // captureless lambda turns into a plain function pointer through unary +.
    struct Seen {
        std::vector<WebKitContextMenuAction>* shown;
        int* menus;
    } seen{&shown, &menus};
    // After the control's own handler, this one sees the menu as it will be shown, and
    // keeps it from showing.
    const gulong handler = g_signal_connect_after(
        b->view, "context-menu",
        G_CALLBACK(+[](WebKitWebView*, WebKitContextMenu* menu, GdkEvent*, WebKitHitTestResult*,
                       gpointer data) -> gboolean {
            // Each menu clears the list first, so shown holds only the latest menu's stock
            // actions. The test treats NO_ACTION entries as separators.
            auto* s = static_cast<Seen*>(data);
            ++*s->menus;
            s->shown->clear();
            for (GList* l = webkit_context_menu_get_items(menu); l; l = l->next) {
                s->shown->push_back(webkit_context_menu_item_get_stock_action(
                    static_cast<WebKitContextMenuItem*>(l->data)));
            }
            return TRUE;
        }),
        &seen);
    // Items that would open a window, save to disk or open the inspector; none may be in the menu.
    const WebKitContextMenuAction refused[] = {WEBKIT_CONTEXT_MENU_ACTION_OPEN_LINK_IN_NEW_WINDOW,
                                               WEBKIT_CONTEXT_MENU_ACTION_DOWNLOAD_LINK_TO_DISK,
                                               WEBKIT_CONTEXT_MENU_ACTION_OPEN_IMAGE_IN_NEW_WINDOW,
                                               WEBKIT_CONTEXT_MENU_ACTION_DOWNLOAD_IMAGE_TO_DISK,
                                               WEBKIT_CONTEXT_MENU_ACTION_INSPECT_ELEMENT,
                                               WEBKIT_CONTEXT_MENU_ACTION_OPEN_FRAME_IN_NEW_WINDOW};
    // The coordinates reuse the fixture's layout. The kept item proves the control trimmed the
    // menu instead of emptying it.
    struct Case {
        const char* name;
        int x, y;
        WebKitContextMenuAction kept;  // an item that stays
    } cases[] = {
        {"link", 50, 25, WEBKIT_CONTEXT_MENU_ACTION_COPY_LINK_TO_CLIPBOARD},
        {"image in a link", 40, 120, WEBKIT_CONTEXT_MENU_ACTION_COPY_IMAGE_URL_TO_CLIPBOARD},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const int before = menus;
        // useDefault is true, so the control lets the standard menu go on. The menus counter must
        // pass its earlier value, which proves a fresh menu reached the hook.
        Click click = RightClickAt(c.x, c.y, true);
        ASSERT_EQ(click.count, 1);
        ASSERT_TRUE(WaitFor([&] { return menus > before; }));
        EXPECT_NE(std::find(shown.begin(), shown.end(), c.kept), shown.end());
        for (WebKitContextMenuAction action : refused) {
            EXPECT_EQ(std::find(shown.begin(), shown.end(), action), shown.end()) << action;
        }
        // Past the refused list, every remaining item must be a separator or pass
        // KeepsVisitorInside.
        for (WebKitContextMenuAction action : shown) {
            EXPECT_TRUE(action == WEBKIT_CONTEXT_MENU_ACTION_NO_ACTION ||
                        KeepsVisitorInside(action))
                << action;
        }
        ASSERT_FALSE(shown.empty());
        EXPECT_NE(shown.front(), WEBKIT_CONTEXT_MENU_ACTION_NO_ACTION) << "no leading separator";
        EXPECT_NE(shown.back(), WEBKIT_CONTEXT_MENU_ACTION_NO_ACTION) << "no trailing separator";
    }
    // The handler's data points into this stack frame, so it is disconnected before the test
    // returns.
    g_signal_handler_disconnect(b->view, handler);
}

}  // namespace
}  // namespace vz::test
