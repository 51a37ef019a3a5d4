/*
 * Drives the kiosk's popup handling end to end with fake browser controls. The main window's
 * new-window events go to the visible popup window or the hidden sandbox window, or are cancelled.
 * The popup copy's allowed and disallowed lists decide this, or the prompt window's answer, or the
 * popup action. The fixture builds the prompt, popup, sandbox and main window and registers them
 * in AppForms. It also replaces the prompt's showing with a hook that records its text and answers
 * at once, so each Open call returns synchronously. Further tests cover lazily loaded windows,
 * File > Save through the dialog seams, placement beside the main window's bands, and script
 * resizing.
 */
#include <glibmm/main.h>
#include <gtest/gtest.h>

#include "FakeBrowserControl.h"
#include "ProgramState.h"
#include "UiTestSupport.h"
#include "browser/AppForms.h"
#include "browser/PageHandlers.h"
#include "browser/frmWB.h"
#include "core/CRegSettings.h"
#include "core/DataPaths.h"
#include "core/TextFiles.h"
#include "core/modMain.h"
#include "downloads/DownloadFolder.h"
#include "kiosk/Timers.h"
#include "options/OptionGlobals.h"
#include "options/frmOptions.h"
#include "popups/BlockCopy.h"
#include "popups/PopupCopy.h"
#include "popups/frmPopUpBlocker.h"
#include "popups/frmPopup.h"
#include "popups/frmPopup2.h"
#include "winctl/MessageBox.h"
#include "winctl/SaveFileDialog.h"
#include "winctl/WindowManagement.h"

namespace vz {
namespace {

using test::FakeBrowserControl;
using test::RectOf;

// Runs every pending event on the default GLib main context without blocking, so queued callbacks
// and window-system replies are handled before a test checks state; it stops as soon as an
// iteration dispatches nothing.
void Pump() {
    while (Glib::MainContext::get_default()->iteration(false)) {
    }
}

// The main window with its popup window, sandbox window and popup prompt, each with a fake
// control, wired as start-up wires them.
class PopupWindowsTest : public ::testing::Test {
  protected:
    void SetUp() override {
        prompt_ = std::make_unique<frmPopUpBlocker>();
        popup_ = std::make_unique<frmPopup>(popupControl_, nullptr);
        popup_->Form_Load();
        sandbox_ = std::make_unique<frmPopup2>(sandboxControl_, nullptr);
        sandbox_->Form_Load();
        // The main window gets the test's own program-state directory as its path.
        wb_ = std::make_unique<frmWB>(mainControl_, nullptr, state_.Dir().Path());
        wb_->Form_Load();
        // With every window registered, the new-window handlers find their targets here and need
        // no loader; the lazy-loading test empties these slots to see the other path.
        AppForms().wb = wb_.get();
        AppForms().popup = popup_.get();
        AppForms().sandbox = sandbox_.get();
        AppForms().popUpBlocker = prompt_.get();
        // The hook stands in for a person: it records the source label's text, then presses button
        // answer_ if that is non-negative, or else closes the prompt with its close box.
        frmPopUpBlocker::OnShownForTests() = [this](frmPopUpBlocker& p) {
            promptTexts_.push_back(p.lblSrc1.get_text());
            if (answer_ >= 0) {
                p.cmdResult_Click(answer_);
            } else {
                // The close box.
                GdkEventAny event{};
                // A zeroed GdkEventAny typed GDK_DELETE and passed to event() reaches the window's
                // delete handling as a click on its close box would.
                event.type = GDK_DELETE;
                p.event(reinterpret_cast<GdkEvent*>(&event));
            }
        };
        // Lets anything Form_Load queued finish before a test starts.
        Pump();
    }
    // The main-window registration and the prompt hook are cleared before the forms are destroyed,
    // and the forms go in the reverse of their creation order; the final pump handles events from
    // the destruction.
    void TearDown() override {
        winctl::SetMainWindow(nullptr, nullptr);
        frmPopUpBlocker::OnShownForTests() = nullptr;
        wb_.reset();
        sandbox_.reset();
        popup_.reset();
        prompt_.reset();
        Pump();
    }

    // Holds what a new-window event fills in; cancel starts true, so a handler that never touches
    // it reads as a refusal.
    struct Result {
        NewWindowTarget target;
        bool cancel = true;
    };
    Result Open(const std::string& url) {
        Result r;
        // Fires the newer new-window event on browser 1 of the main control, with a fixed opener
        // address and the given url.
        mainControl_.NewWindow3(1, r.target, r.cancel, 0, "http://opener.example/", url);
        return r;
    }
    bool ToPopup(const Result& r) {
        // Counts as sent to the popup window only if it was not cancelled and the target names
        // both the popup's control and its browser id.
        return !r.cancel && r.target.control == &popupControl_ && r.target.id == popup_->wbUID;
    }
    bool ToSandbox(const Result& r) {
        return !r.cancel && r.target.control == &sandboxControl_ && r.target.id == sandbox_->wbUID;
    }

    // Gives each test its own program state and directory, which the main window and the saved
    // list files use.
    test::ScopedProgramState state_;
    FakeBrowserControl mainControl_, popupControl_, sandboxControl_;
    std::unique_ptr<frmPopUpBlocker> prompt_;
    std::unique_ptr<frmPopup> popup_;
    std::unique_ptr<frmPopup2> sandbox_;
    std::unique_ptr<frmWB> wb_;
    // Button index the prompt hook presses; -1 means the hook closes the prompt with its close box
    // instead.
    int answer_ = -1;
    // Source-label text of each prompt shown; an empty vector means no site was asked about.
    std::vector<std::string> promptTexts_;
};

TEST_F(PopupWindowsTest, TheWindowsLoadWithTheirOwnBrowsers) {
    // Each window numbers its browsers through its own control, so both the popup and the sandbox
    // get id 1.
    EXPECT_EQ(popup_->wbUID, 1);
    EXPECT_EQ(popupControl_.settings.startAddress, "about:blank");
    EXPECT_EQ(popupControl_.settings.uiFlags, Options().uiFlags);
    EXPECT_EQ(popupControl_.settings.contextMenuMode, 0);
    EXPECT_EQ(sandbox_->wbUID, 1);
    // The popup copies the options' ui flags, while the sandbox uses fixed flags and context menu
    // mode 1.
    EXPECT_EQ(sandboxControl_.settings.uiFlags, 132u);
    EXPECT_EQ(sandboxControl_.settings.downloadFlags, 0x40009790u);
    EXPECT_EQ(sandboxControl_.settings.contextMenuMode, 1);
    EXPECT_EQ(popup_->get_title(), "PopUp");
    EXPECT_EQ(sandbox_->get_title(), "Popup");
    EXPECT_EQ(prompt_->get_title(), "Pop Up Alert............");
    EXPECT_EQ(prompt_->cmdResult[3].get_label(), "Block always");
    EXPECT_EQ(prompt_->cmdResult[1].get_tooltip_text(),
              "Adds domain to allowed list and displays popup");
}

TEST_F(PopupWindowsTest, TheListsDecideAndThePromptAsksForTheRest) {
    // both.example is on both lists, and the case below shows the allowed list wins.
    PopupCopy().lists.allowed = {"good.example", "both.example"};
    PopupCopy().lists.disallowed = {"ads.example", "both.example"};
    Result good = Open("http://good.example/popup");
    EXPECT_TRUE(ToPopup(good));
    EXPECT_TRUE(popup_->get_visible());
    // Hidden again, so the next visibility check tells whether the blocked popup would have shown
    // it.
    popup_->hide();
    EXPECT_TRUE(ToSandbox(Open("http://ads.example/popup")));
    EXPECT_FALSE(popup_->get_visible());
    EXPECT_FALSE(sandbox_->get_visible()) << "blocked popups load out of sight";
    EXPECT_TRUE(ToPopup(Open("http://both.example/")));
    EXPECT_TRUE(promptTexts_.empty());

    // From here the domain is on neither list, so the prompt is shown and the hook answers it.
    answer_ = 0;  // "Allow"
    popup_->hide();
    EXPECT_TRUE(ToPopup(Open("http://new.example/x")));
    ASSERT_EQ(promptTexts_.size(), 1u);
    EXPECT_EQ(promptTexts_[0],
              "Domain >>>new.example<<< has requested a POPUP window. Please select the "
              "appropriate action for the popup setting for this site from the options below.");
    // The prompt hides itself once answered.
    EXPECT_FALSE(prompt_->get_visible());
    answer_ = 2;  // "Block"
    EXPECT_TRUE(ToSandbox(Open("http://new.example/x")));
    answer_ = -1;  // the close box
    // Closing the prompt without a choice cancels the new window altogether.
    Result closed = Open("http://new.example/x");
    EXPECT_TRUE(closed.cancel);
    // Plain Allow and Block answers change no list, so neither list file is written.
    EXPECT_FALSE(FileExists(Paths().popupAllowed));
    EXPECT_FALSE(FileExists(Paths().popupDisallowed));
}

TEST_F(PopupWindowsTest, AlwaysAnswersJoinTheListsAndAreSavedAtOnce) {
    answer_ = 3;  // "Block always"
    // Block always puts the domain on the disallowed list and writes the file before the test
    // reads it.
    EXPECT_TRUE(ToSandbox(Open("http://pushy.example/")));
    EXPECT_EQ(ReadTextFile(Paths().popupDisallowed), "pushy.example");
    promptTexts_.clear();
    // Matching ignores letter case: PUSHY.example finds pushy.example and no prompt appears.
    EXPECT_TRUE(ToSandbox(Open("http://PUSHY.example/other")));
    EXPECT_TRUE(promptTexts_.empty()) << "the same site is not asked again";

    answer_ = 1;  // "Allow always"
    // Allow always does the same for the allowed list and the popup copy's list in memory.
    EXPECT_TRUE(ToPopup(Open("http://friendly.example/")));
    EXPECT_EQ(ReadTextFile(Paths().popupAllowed), "friendly.example");
    EXPECT_EQ(PopupCopy().lists.allowed, std::vector<std::string>{"friendly.example"});
    // The block copy is not touched: it sees the change only at the next start.
    EXPECT_TRUE(BlockCopy().lists.allowed.empty());
}

TEST_F(PopupWindowsTest, PopupActions) {
    PopupCopy().lists.disallowed = {"ads.example"};
    PopupCopy().popupAction = 2;  // "Show all"
    // With popupAction 2, even a disallowed domain opens in the popup window without a prompt.
    EXPECT_TRUE(ToPopup(Open("http://ads.example/")));
    EXPECT_TRUE(promptTexts_.empty());

    PopupCopy().popupAction = 0;  // "Do not allow any popups" still asks for unknown sites
    answer_ = -1;
    Result r = Open("http://unknown.example/");
    EXPECT_EQ(promptTexts_.size(), 1u);
    // As in the list test, closing the prompt cancels.
    EXPECT_TRUE(r.cancel);
    PopupCopy().lists.allowed = {"friend.example"};
    popup_->hide();
    // Under action 0 an allowed domain still opens, shown.
    EXPECT_TRUE(ToPopup(Open("http://friend.example/")));
    EXPECT_TRUE(popup_->get_visible());
}

// Start-up leaves the popup window, the sandbox window and the download manager to
// loaders: a window is made when a new window first goes to it, only once, and the main
// window's tear-down makes none just to unload it.
TEST_F(PopupWindowsTest, WindowsLeftToLoadersAreMadeWhenFirstNeeded) {
    FakeBrowserControl lazyPopupControl, lazySandboxControl;
    std::unique_ptr<frmPopup> lazyPopup;
    std::unique_ptr<frmPopup2> lazySandbox;
    int popupLoads = 0, sandboxLoads = 0, managerLoads = 0;
    AppFormsRegistry& forms = AppForms();
    // Empty slots make the handler call the loaders; each loader counts its runs and registers
    // what it builds.
    forms.popup = nullptr;
    forms.sandbox = nullptr;
    forms.loadPopup = [&] {
        ++popupLoads;
        lazyPopup = std::make_unique<frmPopup>(lazyPopupControl, nullptr);
        lazyPopup->Form_Load();
        AppForms().popup = lazyPopup.get();
    };
    forms.loadSandbox = [&] {
        ++sandboxLoads;
        lazySandbox = std::make_unique<frmPopup2>(lazySandboxControl, nullptr);
        lazySandbox->Form_Load();
        AppForms().sandbox = lazySandbox.get();
    };
    // This loader builds nothing, so the registry's download manager stays null.
    forms.loadDlManager = [&] { ++managerLoads; };
    PopupCopy().lists.allowed = {"good.example"};
    PopupCopy().lists.disallowed = {"ads.example"};

    // A disallowed domain needs only the sandbox, so only its loader runs.
    Result blocked = Open("http://ads.example/");
    EXPECT_EQ(sandboxLoads, 1);
    EXPECT_EQ(popupLoads, 0) << "a blocked popup needs no popup window";
    ASSERT_TRUE(lazySandbox);
    EXPECT_FALSE(blocked.cancel);
    EXPECT_EQ(blocked.target.control, &lazySandboxControl);
    EXPECT_EQ(blocked.target.id, lazySandbox->wbUID);
    EXPECT_FALSE(lazySandbox->get_visible());

    Result shown = Open("http://good.example/");
    EXPECT_EQ(popupLoads, 1);
    ASSERT_TRUE(lazyPopup);
    EXPECT_EQ(shown.target.control, &lazyPopupControl);
    EXPECT_EQ(shown.target.id, lazyPopup->wbUID);
    EXPECT_TRUE(lazyPopup->get_visible());
    // The popup's own new windows go to the sandbox made before.
    NewWindowTarget fromPopup;
    bool cancel = true;
    // The lazily built popup sends its own new windows to the sandbox built earlier, not to a
    // second one.
    lazyPopupControl.NewWindow2(1, fromPopup, cancel);
    EXPECT_EQ(fromPopup.control, &lazySandboxControl);

    // Repeated opens find the registered windows and run no loader again.
    Open("http://ads.example/again");
    Open("http://good.example/again");
    EXPECT_EQ(sandboxLoads, 1);
    EXPECT_EQ(popupLoads, 1);

    // Unloading the main window must not run the download manager's loader just to close it.
    wb_->Form_Unload();
    EXPECT_EQ(managerLoads, 0);
    // The first DownloadManager() call runs the loader, which builds nothing, so it returns null;
    // a second call does not run the loader again.
    EXPECT_EQ(DownloadManager(), nullptr) << "a loader that made nothing gives no window";
    EXPECT_EQ(managerLoads, 1);
    EXPECT_EQ(DownloadManager(), nullptr);
    EXPECT_EQ(managerLoads, 1) << "a loader runs once";
    // The slots point at this test's local windows, so they are cleared before those go out of
    // scope; otherwise TearDown would see dangling pointers.
    forms.popup = nullptr;
    forms.sandbox = nullptr;
}

TEST_F(PopupWindowsTest, TheOlderEventJudgesTheOpenersDomain) {
    // The older event carries no url, so the handler judges the opener browser's current address;
    // news.example is allowed, so the window goes to the popup.
    mainControl_.browsers[1].url = "http://news.example/today";
    PopupCopy().lists.allowed = {"news.example"};
    Result r;
    mainControl_.NewWindow2(1, r.target, r.cancel);
    EXPECT_TRUE(ToPopup(r));
}

TEST_F(PopupWindowsTest, ThePopupWindow) {
    // Its own new windows go to the sandbox.
    NewWindowTarget target;
    bool cancel = true;
    // The handler must clear cancel and name the sandbox's control.
    popupControl_.NewWindow2(1, target, cancel);
    EXPECT_FALSE(cancel);
    EXPECT_EQ(target.control, &sandboxControl_);

    // Pages in it pass the same address rules as the tabs.
    popupControl_.Clear();
    bool refused = false;
    // The refused file address makes the popup stop browser 1 and then send it to the kiosk home
    // page, in that order.
    popupControl_.BeforeNavigate2(1, "file:///etc/passwd", true, refused);
    EXPECT_TRUE(refused);
    EXPECT_EQ(popupControl_.calls,
              (std::vector<std::string>{"Stop 1", "Navigate 1 " + KioskHomeUrl()}));
    sandboxControl_.Clear();
    bool sandboxRefused = false;
    // The sandbox refuses an ftp address too.
    sandboxControl_.BeforeNavigate2(1, "ftp://files.example/", true, sandboxRefused);
    EXPECT_TRUE(sandboxRefused);

    // window.close() hides without blanking; the close box blanks.
    popup_->ShowOwned(wb_.get());
    popupControl_.StatusTextChange(1, "Loading");
    popupControl_.TitleChange(1, "Special offer");
    EXPECT_EQ(popup_->lblStatus.get_text(), "Loading");
    EXPECT_EQ(popup_->get_title(), "Special offer");
    popupControl_.Clear();
    bool closeCancel = false;
    // The closing event is cancelled and the window hidden, and no call is made on the control, so
    // the page stays loaded.
    popupControl_.WindowClosing(1, closeCancel);
    EXPECT_TRUE(closeCancel);
    EXPECT_FALSE(popup_->get_visible());
    EXPECT_TRUE(popupControl_.calls.empty());
    popup_->ShowOwned(wb_.get());
    GdkEventAny event{};
    event.type = GDK_DELETE;
    // The close box, by contrast, hides the window and sends browser 1 to about:blank.
    popup_->event(reinterpret_cast<GdkEvent*>(&event));
    EXPECT_FALSE(popup_->get_visible());
    EXPECT_EQ(popupControl_.LastCall(), "Navigate 1 about:blank");
}

TEST_F(PopupWindowsTest, FileSaveAsksTheKiosksDialogForANameInTheDownloadFolder) {
    // Registered in AppForms below, this form's txtDownloadDir is where the save code reads the
    // download folder.
    frmOptions options(Paths().options, state_.Dir().Path().string());
    options.Form_Load();
    // A folder that does not exist yet is created, as downloads create it.
    const std::string folder = (state_.Dir() / "visitor files").string();
    options.Model().Find("txtDownloadDir", -1)->text = folder;
    AppForms().options = &options;
    // Clears the queued answers and the recorded dialogs of earlier tests.
    winctl::ResetDialogSeams();

    // The title becomes the suggested name: the colon and slash turn into underscores and .mht is
    // added, giving "Offer_ 50% off_today.mht".
    popupControl_.browsers[1].title = "Offer: 50% off/today";
    popupControl_.Clear();
    // A queued answer stands for the name typed into the dialog; this one tries to climb out of
    // the folder and ends as _._hklm.sqlite inside it.
    winctl::QueueSaveFileDialogAnswer("../../hklm.sqlite");
    popup_->mnuCommand_Click("mnuSave");
    ASSERT_EQ(winctl::ShownSaveFileDialogs().size(), 1u);
    const winctl::ShownSaveFileDialog& shown = winctl::ShownSaveFileDialogs()[0];
    EXPECT_EQ(shown.title, "Save Web Page");
    EXPECT_EQ(shown.folder, folder);
    EXPECT_EQ(shown.suggestedName, "Offer_ 50% off_today.mht");
    EXPECT_EQ(shown.defaultExtension, ".mht");
    EXPECT_TRUE(FolderExists(folder));
    EXPECT_EQ(popupControl_.calls,
              std::vector<std::string>{"SavePage 1 " + folder + "/_._hklm.sqlite"});

    // Cancel saves nothing; a save that fails says so.
    popupControl_.Clear();
    // nullopt stands for Cancel, which saves nothing and shows no message.
    winctl::QueueSaveFileDialogAnswer(std::nullopt);
    popup_->mnuCommand_Click("mnuSave");
    EXPECT_TRUE(popupControl_.calls.empty());
    EXPECT_TRUE(winctl::ShownMessageBoxes().empty());
    // Makes the fake control's save fail, so the failure message box appears.
    popupControl_.saveFails = true;
    winctl::QueueSaveFileDialogAnswer("page");
    // Answers that message box so the test does not wait.
    winctl::QueueMessageBoxAnswer(mb::kIdOk);
    popup_->mnuCommand_Click("mnuSave");
    ASSERT_EQ(winctl::ShownMessageBoxes().size(), 1u);
    EXPECT_EQ(winctl::ShownMessageBoxes()[0].text, kSavePageFailedText);

    // The main window's File > Save works the same way on the current tab.
    mainControl_.browsers[1].title = "Front page";
    mainControl_.Clear();
    winctl::QueueSaveFileDialogAnswer("front");
    // Activating the main window's menu item saves the current tab, browser 1, through the same
    // dialog.
    wb_->items.at("mnuSave")->activate();
    EXPECT_EQ(winctl::ShownSaveFileDialogs().back().suggestedName, "Front page.mht");
    // "front" gets the default extension added.
    EXPECT_EQ(mainControl_.LastCall(), "SavePage 1 " + folder + "/front.mht");

    // A download folder set to where the kiosk keeps its own files is never offered.
    for (const std::string& own : {Paths().appFolder, Paths().dataFolder}) {
        SCOPED_TRACE(own);
        options.Model().Find("txtDownloadDir", -1)->text = own;
        winctl::ResetDialogSeams();
        winctl::QueueSaveFileDialogAnswer("hklm.sqlite");
        winctl::QueueMessageBoxAnswer(mb::kIdOk);
        mainControl_.Clear();
        wb_->items.at("mnuSave")->activate();
        // No dialog is shown at all; the failure message is given and the control gets no save
        // call.
        EXPECT_TRUE(winctl::ShownSaveFileDialogs().empty());
        ASSERT_EQ(winctl::ShownMessageBoxes().size(), 1u);
        EXPECT_EQ(winctl::ShownMessageBoxes()[0].text, kSavePageFailedText);
        EXPECT_TRUE(mainControl_.calls.empty());
    }

    // The options form lives on this test's stack, so it is unregistered before it goes.
    AppForms().options = nullptr;
    winctl::ResetDialogSeams();
}

TEST_F(PopupWindowsTest, ShownWindowsLeaveTheBandsInSightAndCloseFromInside) {
    // The kiosk as it runs without a window manager: the main window covers the screen.
    winctl::SetMainWindow(wb_.get(), &wb_->Bands());
    wb_->show();
    // Placement and the return of focus are both judged against the main window, so it must have
    // focus first.
    ASSERT_TRUE(test::PumpUntil([&] { return winctl::HasInputFocus(*wb_); }));
    ScreenRect bands = RectOf(*wb_);
    // The bands' rectangle starts at the main window's origin and spans its width, with the height
    // of the bands widget.
    bands.height = wb_->Bands().get_allocated_height();
    ASSERT_GT(bands.height, 0);
    const ScreenRect monitor = test::MonitorRect();

    // Each case shows one window owned by the main window and closes it from its own menu: the
    // popup by command name, the sandbox by activating its Close item.
    struct Case {
        const char* what;
        PopupWindowBase& window;
        FakeBrowserControl& control;
        std::function<void()> show;
        std::function<void()> closeFromInside;
    } cases[] = {
        {"popup window", *popup_, popupControl_, [&] { popup_->ShowOwned(wb_.get()); },
         [&] { popup_->mnuCommand_Click("mnuClose"); }},
        {"sandbox window", *sandbox_, sandboxControl_, [&] { sandbox_->ShowOwned(wb_.get()); },
         [&] { sandbox_->mnuClose.activate(); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        c.show();
        ASSERT_TRUE(test::PumpUntil([&] { return winctl::HasInputFocus(c.window); }));
        // Placement can settle after the window system replies, so the check is retried: the
        // window must lie within the monitor and clear of the bands.
        EXPECT_TRUE(test::PumpUntil([&] {
            const ScreenRect r = RectOf(c.window);
            return !r.Overlaps(bands) && monitor.Contains(r);
        })) << "at "
            << RectOf(c.window).x << "," << RectOf(c.window).y;

        c.control.Clear();
        // Closing from inside blanks the page to about:blank and hands focus back to the main
        // window.
        c.closeFromInside();
        EXPECT_FALSE(c.window.get_visible());
        EXPECT_EQ(c.control.LastCall(), "Navigate 1 about:blank");
        EXPECT_TRUE(test::PumpUntil([&] { return winctl::HasInputFocus(*wb_); }));
    }
    EXPECT_EQ(sandbox_->mnuClose.get_label(), "Close");
    // The sandbox's Close item must be a real, visible menu entry, not only a widget that can be
    // activated.
    EXPECT_TRUE(sandbox_->mnuClose.get_parent() && sandbox_->mnuClose.get_visible());
}

TEST_F(PopupWindowsTest, ScriptResizesOnlyAShownWindowAndNeverNegatively) {
    int width = 0, height = 0;
    int w2 = 0, h2 = 0;
    // The X server answers a resize a moment later.
    auto settle = [&](auto done) {
        // Pumps and sleeps 5 ms up to 1000 times, reading the popup's size into w2 and h2 each
        // round, until done holds.
        for (int i = 0; i < 1000 && !done(); ++i) {
            Pump();
            g_usleep(5000);
            popup_->get_size(w2, h2);
        }
    };
    popup_->get_size(width, height);
    // A hidden window ignores script resizes.
    popupControl_.WindowSetWidth(1, 300);  // hidden: nothing
    popupControl_.WindowSetHeight(1, 200);
    Pump();
    popup_->get_size(w2, h2);
    EXPECT_EQ(w2, width);
    EXPECT_EQ(h2, height);

    popup_->ShowOwned(wb_.get());
    Pump();
    popup_->get_size(width, height);
    // The starting size must differ from the sizes asked for below, so the waits can see a change.
    ASSERT_NE(width, 300);
    ASSERT_LT(height, 600);
    // A refused size is followed by an accepted one of the other dimension: once the
    // window has the accepted one, any resize asked for before it has arrived too.
    popupControl_.WindowSetWidth(1, -5);
    popupControl_.WindowSetHeight(1, 600);
    settle([&] { return h2 > 600; });
    EXPECT_GT(h2, 600) << "the page gets its height; menu and status line come on top";
    EXPECT_EQ(w2, width) << "a negative width is ignored";
    const int acceptedHeight = h2;

    popupControl_.WindowSetHeight(1, -7);
    popupControl_.WindowSetWidth(1, 300);
    settle([&] { return w2 == 300; });
    EXPECT_EQ(w2, 300);
    EXPECT_EQ(h2, acceptedHeight) << "a negative height is ignored";

    // Never larger than the screen, where nothing could reach its far edge.
    popupControl_.WindowSetWidth(1, 5000);
    popupControl_.WindowSetHeight(1, 5000);
    // A request of 5000 by 5000 is clamped to the monitor's width and height.
    settle([&] { return w2 == test::MonitorRect().width && h2 == test::MonitorRect().height; });
    EXPECT_EQ(w2, test::MonitorRect().width);
    EXPECT_EQ(h2, test::MonitorRect().height);

    // The sandbox window's page gets its height too; its menu comes on top.
    sandbox_->ShowOwned(wb_.get());
    Pump();
    sandboxControl_.WindowSetHeight(1, 200);
    // The same wait as settle, but reading the sandbox's size for up to 200 rounds.
    for (int i = 0; i < 200 && !(h2 > 200); ++i) {
        Pump();
        g_usleep(5000);
        sandbox_->get_size(w2, h2);
    }
    EXPECT_GT(h2, 200);
}

}  // namespace
}  // namespace vz
