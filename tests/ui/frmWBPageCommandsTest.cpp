// The main window's page commands, its right-click menu, the keys its pages may have and
// the question about script errors, with a fake browser control.

#include <glibmm/main.h>
#include <gtest/gtest.h>
#include <gtkmm/clipboard.h>

#include <algorithm>
#include <filesystem>
#include <memory>

#include "FakeBrowserControl.h"
#include "ProgramState.h"
#include "UiTestSupport.h"
#include "browser/AppForms.h"
#include "browser/frmWB.h"
#include "core/DataPaths.h"
#include "core/modMain.h"
#include "downloads/frmDlManager.h"
#include "options/frmOptions.h"
#include "popups/frmPopup2.h"
#include "winctl/InputBox.h"
#include "winctl/MessageBox.h"
#include "winctl/SaveFileDialog.h"

namespace vz {
namespace {

using test::FakeBrowserControl;

// Runs every pending main-loop event without blocking; iteration(false) returns false once nothing
// was dispatched, which ends the loop.
void Pump() {
    while (Glib::MainContext::get_default()->iteration(false)) {
    }
}

class frmWBPageCommandsTest : public ::testing::Test {
  protected:
    // The options form is loaded and registered in AppForms before the window is built and loaded.
    // The window is shown and pumped so it is realized, and clearing the fake's call log last
    // leaves only the calls each test causes.
    void SetUp() override {
        winctl::ResetDialogSeams();
        options_.Form_Load();
        AppForms().options = &options_;
        wb_ = std::make_unique<frmWB>(control_, nullptr, state_.Dir().Path());
        wb_->Form_Load();
        AppForms().wb = wb_.get();
        wb_->show();
        Pump();
        control_.Clear();
    }
    // The context menu is popped down while its window still exists. The pump after the reset lets
    // pending events of the destroyed window run before the dialog seams are reset for the next
    // test.
    void TearDown() override {
        wb_->mnuWBCtxMnu.popdown();
        wb_.reset();
        Pump();
        winctl::ResetDialogSeams();
    }
    // Writes straight into the options model, 1 for checked and 0 for unchecked; Find's result is
    // dereferenced unchecked, so the name and index must exist.
    void SetCheck(const char* name, int index, bool checked) {
        options_.Model().Find(name, index)->value = checked ? 1 : 0;
    }
    // True when the exact call string appears anywhere in the fake's log, regardless of order or
    // repeats.
    bool Has(const std::string& call) const {
        return std::find(control_.calls.begin(), control_.calls.end(), call) !=
               control_.calls.end();
    }
    // A right click as the control reports it; true when the engine's own menu is asked
    // for.
    bool RightClick(long type, const ContextElement& element, BrowserId id = 1) {
        // Closing any menu left from an earlier click keeps OwnMenuShown from seeing a stale
        // popup.
        wb_->mnuWBCtxMnu.popdown();
        Pump();
        // Starts false so a true result can only come from the window's handler; the click is
        // reported at position 10, 10.
        bool useDefault = false;
        control_.OnContextMenu(id, type, 10, 10, element, useDefault);
        return useDefault;
    }
    bool OwnMenuShown() {
        // Pumps until the window's own menu becomes visible or the 3000 limit of PumpUntil runs
        // out.
        return test::PumpUntil([this] { return wb_->mnuWBCtxMnu.get_visible(); }, 3000);
    }
    std::vector<std::string> ShownCaptions() {
        std::vector<std::string> shown;
        for (Gtk::MenuItem* item : wb_->mnuWBCtxMnuAction) {
            // Hidden items and items with empty labels, such as separators, are skipped; the
            // captions keep the array's order, which the exact list comparisons below depend on.
            if (item->get_visible() && !item->get_label().empty()) {
                shown.push_back(item->get_label());
            }
        }
        return shown;
    }
    static ContextElement Link(const std::string& href, const std::string& text = "a link") {
        ContextElement e;
        e.tagName = "a";
        e.href = href;
        e.outerText = text;
        return e;
    }
    // With a parent href the image sits inside an element with tag "A", which the window treats as
    // an image in a link.
    static ContextElement Image(const std::string& src, const std::string& parentHref = "") {
        ContextElement e;
        e.tagName = "img";
        e.src = src;
        e.alt = "alt text";
        if (!parentHref.empty()) {
            e.hasParent = true;
            e.parentTagName = "A";
            e.parentHref = parentHref;
        }
        return e;
    }

    // Members are built in declaration order, so state_ and its folder exist before options_ uses
    // that folder.
    test::ScopedProgramState state_;
    FakeBrowserControl control_;
    frmOptions options_{(state_.Dir() / "wbInitoptions.txt").string(),
                        state_.Dir().Path().string()};
    std::unique_ptr<frmWB> wb_;
};

TEST_F(frmWBPageCommandsTest, EachKindGetsTheMenuItsCheckBoxAsksFor) {
    enum Menu { None, Own, Standard };
    ContextElement div;
    div.tagName = "div";
    struct Case {
        const char* name;
        long type;
        ContextElement element;
        int checkBox;
        Menu whenChecked;
    } cases[] = {
        {"link", 5, Link("http://a.example/"), 0, Own},
        {"image", 1, Image("http://a.example/i.png"), 1, Own},
        {"image in a link", 1, Image("http://a.example/i.png", "http://a.example/"), 1, Own},
        {"edit control", 2, div, 2, Standard},
        {"scroll bar", 9, div, 3, Standard},
        {"text selection", 4, div, 4, Standard},
        {"anything else", 0, div, 5, Own},
    };
    for (const Case& c : cases) {
        for (bool checked : {true, false}) {
            SCOPED_TRACE(std::string(c.name) + (checked ? " checked" : " unchecked"));
            // All seven boxes are checked again before each round, because the previous round may
            // have left one of them unchecked.
            for (int i = 0; i < 7; ++i) {
                SetCheck("chkCtxMnu", i, true);
            }
            SetCheck("chkCtxMnu", c.checkBox, checked);
            const bool useDefault = RightClick(c.type, c.element);
            // An unchecked box means no menu at all for that kind of element; a checked one gives
            // the kind's own or standard menu.
            const Menu expected = checked ? c.whenChecked : None;
            // The engine's own menu is asked for only in the Standard case.
            EXPECT_EQ(useDefault, expected == Standard);
            if (expected == Own) {
                EXPECT_TRUE(OwnMenuShown());
            } else {
                // Waiting a short while gives a menu the chance to appear, so its absence
                // afterwards means something.
                test::PumpFor(50);
                EXPECT_FALSE(wb_->mnuWBCtxMnu.get_visible());
            }
        }
    }
}

TEST_F(frmWBPageCommandsTest, WithDefaultOptionsALinkGetsTheKioskMenu) {
    EXPECT_FALSE(RightClick(5, Link("http://a.example/page")));
    ASSERT_TRUE(OwnMenuShown());
    const std::vector<std::string> shown = ShownCaptions();
    for (const char* caption : {"Copy URL", "Open in New Window", "Open in SandBox"}) {
        EXPECT_NE(std::find(shown.begin(), shown.end(), caption), shown.end()) << caption;
    }
    // Item 15 stays disabled while only one tab is open.
    EXPECT_FALSE(wb_->mnuWBCtxMnuAction[15]->get_sensitive()) << "one tab is open";

    // A click in a browser that is not the current one shows nothing.
    wb_->AddWB("http://second.example/");
    // AddWB leaves browser 1 current, so the click below comes from a browser that is not the
    // current one.
    ASSERT_EQ(wb_->CurrentBrowserId(), 1);
    RightClick(5, Link("http://a.example/page"), 2);
    test::PumpFor(50);
    EXPECT_FALSE(wb_->mnuWBCtxMnu.get_visible());
}

TEST_F(frmWBPageCommandsTest, TheItemsShownForEachElement) {
    using Captions = std::vector<std::string>;
    // Every element's expected list ends with these two close items, which with() appends.
    const Captions closeItems = {"Close Current Browser", "Close All Browsers"};
    auto with = [&](Captions c) {
        c.insert(c.end(), closeItems.begin(), closeItems.end());
        return c;
    };
    struct Case {
        const char* name;
        long type;
        ContextElement element;
        Captions expected;
    } cases[] = {
        {"link", 5, Link("http://a.example/"),
         with({"Copy URL", "Copy URL Text", "Open in New Window", "Open in SandBox", "Properties",
               "Document Properties", "Add to Favorites"})},
        {"mail link", 5, Link("mailto:x@example.org"),
         with({"Copy URL", "Copy URL Text", "Properties", "Document Properties",
               "Add to Favorites"})},
        {"zip link", 5, Link("http://a.example/f.zip"),
         with({"Copy URL", "Copy URL Text", "Open in New Window", "Open in SandBox",
               "Add to Download Manager", "Properties", "Document Properties",
               "Add to Favorites"})},
        {"image", 1, Image("http://a.example/i.png"),
         with({"Copy Image Src", "Copy Alt Text", "Add to Download Manager", "Download Now",
               "Properties", "Document Properties"})},
        {"image in a link", 1, Image("http://a.example/i.png", "http://a.example/"),
         with({"Copy Image Src", "Copy URL Text", "Open in New Window", "Open in SandBox",
               "Document Properties", "Add to Favorites"})},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RightClick(c.type, c.element);
        ASSERT_TRUE(OwnMenuShown());
        EXPECT_EQ(ShownCaptions(), c.expected);
        // The clicked element is kept while the menu is open; running an action releases it, as
        // the next test checks.
        EXPECT_EQ(wb_->ctxElement.has_value(), true);
    }
}

TEST_F(frmWBPageCommandsTest, ContextMenuActions) {
    // The sandbox and download manager are registered in AppForms so the menu actions find them,
    // and are unregistered at the end before these locals go away.
    FakeBrowserControl sandboxControl;
    frmPopup2 sandbox(sandboxControl, nullptr);
    sandbox.Form_Load();
    AppForms().sandbox = &sandbox;
    FakeBrowserControl managerControl;
    frmDlManager manager(managerControl, nullptr, Paths().downloadList, Paths().downloadLastRename);
    AppForms().dlManager = &manager;

    // Copy URL puts the link's address on the clipboard, and the element is let go.
    RightClick(5, Link("http://a.example/copied", "Copied"));
    // Item 0 is Copy URL.
    wb_->mnuWBCtxMnuAction[0]->activate();
    EXPECT_EQ(Gtk::Clipboard::get()->wait_for_text(), "http://a.example/copied");
    EXPECT_FALSE(wb_->ctxElement.has_value());
    RightClick(1, Image("http://a.example/i.png", "http://a.example/around"));
    // On an image inside a link, item 1 copies the surrounding link's address, not the image
    // source.
    wb_->mnuWBCtxMnuAction[1]->activate();
    EXPECT_EQ(Gtk::Clipboard::get()->wait_for_text(), "http://a.example/around");

    // Open in New Window: a link opens in a new tab; for an image in a link the visitor
    // chooses, and Cancel opens nothing.
    RightClick(5, Link("http://a.example/new"));
    wb_->mnuWBCtxMnuAction[3]->activate();
    EXPECT_TRUE(Has("Navigate 2 http://a.example/new"));
    // The link opened in a second tab while browser 1 stayed current.
    EXPECT_EQ(wb_->Tabs().Count(), 2);
    struct Answer {
        int button;
        const char* opened;  // nullptr: nothing opens
    } answers[] = {{mb::kIdYes, "http://a.example/around"},
                   {mb::kIdNo, "http://a.example/i.png"},
                   {mb::kIdCancel, nullptr}};
    for (const Answer& a : answers) {
        // Seams and call log are reset each round so the checks see only this round's box and
        // navigation; the queued answer is what the box returns.
        winctl::ResetDialogSeams();
        control_.Clear();
        winctl::QueueMessageBoxAnswer(a.button);
        const int tabs = wb_->Tabs().Count();
        RightClick(1, Image("http://a.example/i.png", "http://a.example/around"));
        wb_->mnuWBCtxMnuAction[3]->activate();
        ASSERT_EQ(winctl::ShownMessageBoxes().size(), 1u);
        EXPECT_EQ(winctl::ShownMessageBoxes()[0].text,
                  "To open link click Yes, to open image click No, else Cancel");
        EXPECT_EQ(winctl::ShownMessageBoxes()[0].title, "New Window");
        EXPECT_EQ(winctl::ShownMessageBoxes()[0].flags, 35);
        EXPECT_EQ(wb_->Tabs().Count(), tabs + (a.opened ? 1 : 0));
        if (a.opened) {
            EXPECT_EQ(control_.LastCall().substr(control_.LastCall().find(' ', 9) + 1), a.opened)
                << control_.LastCall();
        }
    }

    // Open in SandBox shows the sandbox window on the address.
    sandboxControl.Clear();
    RightClick(5, Link("http://a.example/sand"));
    wb_->mnuWBCtxMnuAction[4]->activate();
    EXPECT_TRUE(sandbox.get_visible());
    // The sandbox navigates its own browser, whose id is its wbUID.
    EXPECT_EQ(sandboxControl.LastCall(),
              "Navigate " + std::to_string(sandbox.wbUID) + " http://a.example/sand");
    sandbox.hide();

    // Add to Download Manager: once in the list, the second time reported.
    winctl::ResetDialogSeams();
    // Only one answer is queued because only the second, duplicate add shows a box.
    winctl::QueueMessageBoxAnswer(mb::kIdOk);
    for (int i = 0; i < 2; ++i) {
        RightClick(5, Link("http://a.example/pack.zip"));
        wb_->mnuWBCtxMnuAction[6]->activate();
    }
    // The same address added twice is kept once.
    EXPECT_EQ(manager.ListItems(), std::vector<std::string>{"http://a.example/pack.zip"});
    ASSERT_EQ(winctl::ShownMessageBoxes().size(), 1u);
    EXPECT_EQ(winctl::ShownMessageBoxes()[0].text,
              "http://a.example/pack.zip already exists in the download manager.");
    // Adding to the list does not show the manager window.
    EXPECT_FALSE(manager.get_visible());

    // Properties and closing.
    control_.Clear();
    RightClick(5, Link("http://a.example/"));
    // Item 9 asks the control for the properties of the current browser, id 1.
    wb_->mnuWBCtxMnuAction[9]->activate();
    EXPECT_EQ(control_.LastCall(), "ShowPageProperties 1");
    const int tabs = wb_->Tabs().Count();
    RightClick(5, Link("http://a.example/"));
    // Item 14 closes the current browser; several tabs are open by now from the Open in New Window
    // steps.
    wb_->mnuWBCtxMnuAction[14]->activate();
    EXPECT_EQ(wb_->Tabs().Count(), tabs - 1);
    // The local forms are unloaded and their AppForms entries cleared so nothing points at them
    // after the test returns.
    sandbox.Form_Unload();
    manager.Form_Unload();
    AppForms().sandbox = nullptr;
    AppForms().dlManager = nullptr;
}

TEST_F(frmWBPageCommandsTest, KeysFollowTheAcceleratorCheckBoxes) {
    // Each case names a key with its modifier code, the chkAccelKeys box index, whether the key is
    // cancelled when its box is checked, and how many tabs it then opens; with the box unchecked
    // the key is expected to be cancelled in every case.
    struct Case {
        const char* name;
        long modifier;
        long key;
        int checkBox;
        bool blockedWhenChecked;
        int newTabsWhenChecked;
    } cases[] = {{"Ctrl+A", 17, 'A', 0, false, 0},  {"Ctrl+P", 17, 'P', 8, false, 0},
                 {"Ctrl+N", 17, 'N', 6, true, 1},   {"Ctrl+O", 17, 'O', 7, true, 1},
                 {"Ctrl+F", 17, 'F', 3, true, 0},   {"Alt+Left", 18, 37, 12, false, 0},
                 {"Alt+Home", 18, 36, 11, false, 0}};
    // Ctrl+O opens this address of the current browser in a new tab.
    control_.browsers[1].url = "http://current.example/";
    for (const Case& c : cases) {
        for (bool checked : {true, false}) {
            SCOPED_TRACE(std::string(c.name) + (checked ? " checked" : " unchecked"));
            // Each case ends with its box unchecked, because false is the second value tried.
            SetCheck("chkAccelKeys", c.checkBox, checked);
            control_.Clear();
            const int tabs = wb_->Tabs().Count();
            bool cancel = false;
            control_.OnWBKeyDown(1, c.key, c.modifier, cancel);
            // Checked Ctrl+N, Ctrl+O and Ctrl+F are cancelled because the window acts on them
            // itself; checked Ctrl+A, Ctrl+P and the Alt keys pass on to the control.
            EXPECT_EQ(cancel, checked ? c.blockedWhenChecked : true);
            EXPECT_EQ(wb_->Tabs().Count(), tabs + (checked ? c.newTabsWhenChecked : 0));
            if (!checked) {
                EXPECT_TRUE(control_.calls.empty()) << "an unchecked key does nothing at all";
            }
        }
    }
    // Ctrl+N opens the start page, Ctrl+O the current page.
    SetCheck("chkAccelKeys", 6, true);
    SetCheck("chkAccelKeys", 7, true);
    control_.Clear();
    bool cancel = false;
    control_.OnWBKeyDown(1, 'N', 17, cancel);
    // The fake's browser map is ordered by id, so its last entry is the browser the key just
    // opened.
    EXPECT_TRUE(Has("Navigate " + std::to_string(control_.browsers.rbegin()->first) + " " +
                    wb_->KioskStartUrl()));
    control_.OnWBKeyDown(1, 'O', 17, cancel);
    EXPECT_TRUE(Has("Navigate " + std::to_string(control_.browsers.rbegin()->first) +
                    " http://current.example/"));
    // Keys of other browsers of the window are filtered too, and plain keys pass.
    cancel = false;
    control_.OnWBKeyDown(2, 'W', 17, cancel);
    EXPECT_TRUE(cancel);
    cancel = false;
    // Without a modifier the same letter is not cancelled.
    control_.OnWBKeyDown(1, 'N', 0, cancel);
    EXPECT_FALSE(cancel);
}

TEST_F(frmWBPageCommandsTest, SaveAsBitmapWritesIntoTheApplicationFolder) {
    // The typed name is reduced to a bare file name in the state folder with ".bmp" added: "../x"
    // becomes x.bmp, "a/b" becomes ab.bmp, and an empty answer or Cancel (nullopt) leaves only
    // ".bmp".
    struct Case {
        std::optional<std::string> answer;
        const char* file;
    } cases[] = {{std::string("../x"), "x.bmp"},
                 {std::string("a/b"), "ab.bmp"},
                 {std::string(""), ".bmp"},
                 {std::nullopt, ".bmp"},
                 {std::string("page one"), "page one.bmp"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        winctl::ResetDialogSeams();
        control_.Clear();
        winctl::QueueInputBoxAnswer(c.answer);
        // Answers the "Done" box shown after saving.
        winctl::QueueMessageBoxAnswer(mb::kIdOk);
        wb_->items["mnuSaveAsBmp"]->activate();
        ASSERT_EQ(winctl::ShownInputBoxes().size(), 1u);
        EXPECT_EQ(winctl::ShownInputBoxes()[0].prompt, "Enter a filename");
        EXPECT_EQ(winctl::ShownInputBoxes()[0].title, "File Name");
        // The bitmap of current browser 1 is written into the folder the window was given when it
        // was built.
        EXPECT_EQ(control_.LastCall(), "SaveAsBitmap 1 " + (state_.Dir().Path() / c.file).string());
        ASSERT_EQ(winctl::ShownMessageBoxes().size(), 1u);
        EXPECT_EQ(winctl::ShownMessageBoxes()[0].text, "Done");
    }
}

TEST_F(frmWBPageCommandsTest, SaveAsBitmapSaysSoWhenNothingWasWritten) {
    winctl::ResetDialogSeams();
    // With no browsers in the fake nothing can be saved, which brings up the error box instead of
    // "Done".
    control_.browsers.clear();
    winctl::QueueInputBoxAnswer(std::string("page"));
    winctl::QueueMessageBoxAnswer(mb::kIdOk);
    wb_->items["mnuSaveAsBmp"]->activate();
    ASSERT_EQ(winctl::ShownMessageBoxes().size(), 1u);
    EXPECT_EQ(winctl::ShownMessageBoxes()[0].text, "The page could not be saved as a bitmap.");
    EXPECT_EQ(winctl::ShownMessageBoxes()[0].flags, mb::kOk | mb::kIconStop);
}

// Each item must send exactly its call to browser 1; the HTML content replacement loads the
// address given here.
TEST_F(frmWBPageCommandsTest, EveryPageCommandActsOnTheCurrentBrowser) {
    struct Case {
        Gtk::MenuItem* item;
        const char* call;
    } cases[] = {
        {wb_->mnuEditAction[0], "SelectAll 1"},
        {wb_->mnuEditAction[1], "Paste 1"},
        {wb_->mnuEditAction[2], "Copy 1"},
        {wb_->mnuEditAction[3], "Cut 1"},
        {wb_->items["mnuPageSetup"], "PageSetup 1"},
        {wb_->items["mnuPrintPreview"], "PrintPreview 1"},
        {wb_->items["mnuPrint"], "Print 1"},
        {wb_->items["mnuViewCertifictae"], "ShowCertificate 1"},
        {wb_->items["mnuReplaceHTMLContent"], "LoadHtml 1 http://www.example.com/"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.call);
        control_.Clear();
        c.item->activate();
        EXPECT_EQ(control_.LastCall(), c.call);
    }
    // Save goes through the kiosk's own save dialog into the download folder.
    winctl::QueueSaveFileDialogAnswer(std::string("saved"));
    control_.Clear();
    wb_->items["mnuSave"]->activate();
    ASSERT_EQ(winctl::ShownSaveFileDialogs().size(), 1u);
    const std::string folder = winctl::ShownSaveFileDialogs()[0].folder;
    EXPECT_FALSE(folder.empty());
    EXPECT_EQ(control_.LastCall(),
              "SavePage 1 " + (std::filesystem::path(folder) / "saved.mht").string());
}

TEST_F(frmWBPageCommandsTest, ScriptErrorsYesStopsTheScriptsNoLetsThemRun) {
    struct Case {
        int answer;
        bool keepsRunning;
    } cases[] = {{mb::kIdYes, false}, {mb::kIdNo, true}};
    for (const Case& c : cases) {
        winctl::ResetDialogSeams();
        winctl::QueueMessageBoxAnswer(c.answer);
        // Starts true so the No case shows the handler leaves it true, while Yes turns it false.
        bool keepRunning = true;
        control_.OnShowScriptError(1, 7, 0, 0, "boom", "http://x/", keepRunning);
        EXPECT_EQ(keepRunning, c.keepsRunning) << c.answer;
        ASSERT_EQ(winctl::ShownMessageBoxes().size(), 1u);
        EXPECT_EQ(winctl::ShownMessageBoxes()[0].text,
                  "An script error has occured\r\nError Line 7\r\nError code 0\r\nError Msg "
                  "boom\r\nStop running scripts on this page?");
    }
}

TEST_F(frmWBPageCommandsTest, ToolbarsStayInStepWhenChosenWithTheKeyboard) {
    // Activating the item is what Enter on it does.
    for (int item = 0; item < 5; ++item) {
        const std::size_t i = static_cast<std::size_t>(item);
        const bool before = wb_->mnuToolbarStateAction[i]->get_active();
        // The check item must flip on activate as it does on a click, and its band must follow.
        wb_->mnuToolbarStateAction[i]->activate();
        Pump();
        EXPECT_NE(wb_->mnuToolbarStateAction[i]->get_active(), before) << item;
    }
    // Band shown by each toolbar menu item, by item index: item 0 drives band 1, item 3 band 3,
    // item 4 band 0.
    const int bandOfItem[5] = {1, 2, 4, 3, 0};
    for (int item = 0; item < 5; ++item) {
        EXPECT_EQ(wb_->BandVisible(bandOfItem[item]),
                  wb_->mnuToolbarStateAction[static_cast<std::size_t>(item)]->get_active())
            << item;
    }
}

}  // namespace
}  // namespace vz
