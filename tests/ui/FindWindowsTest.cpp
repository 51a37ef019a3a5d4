/*
 * Drives the Find window and the document information window through a fixture that loads the
 * options, document information, browser and find forms against a fake browser control, and
 * registers each of them in AppForms. MatchingControl extends the fake so that HighlightAll
 * returns a match count set per browser id, which lets a search hit some tabs and miss others.
 * Message boxes and save dialogs go through winctl's queued seams: a test queues an answer before
 * the action that shows one, then reads what was shown through Boxes() or ShownSaveFileDialogs().
 * Remembered keywords are checked in two places: in the shared keyword file, read byte for byte so
 * its CR LF endings stay visible, and in the items of the keyword boxes.
 */
#include <glibmm/main.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "FakeBrowserControl.h"
#include "ModalDriver.h"
#include "ProgramState.h"
#include "TempDir.h"
#include "UiTestSupport.h"
#include "browser/AppForms.h"
#include "browser/PageHandlers.h"
#include "browser/frmWB.h"
#include "core/DataPaths.h"
#include "core/TextFiles.h"
#include "core/modMain.h"
#include "options/frmOptions.h"
#include "tools/frmDocInfo.h"
#include "tools/frmFindText.h"
#include "winctl/MessageBox.h"
#include "winctl/SaveFileDialog.h"

namespace vz {
namespace {

namespace fs = std::filesystem;
using ::testing::ElementsAre;

// Runs pending events of the default main context without blocking, and stops once an iteration
// dispatches nothing, so deferred widget work has finished before a test looks at the widgets.
void Pump() {
    while (Glib::MainContext::get_default()->iteration(false)) {
    }
}

std::string ReadBytes(const fs::path& path) {
    // Binary mode keeps the CR LF pairs unchanged, so expectations can spell them out.
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The fake, with a number of matches of its own for each browser.
class MatchingControl : public test::FakeBrowserControl {
  public:
    // Match count to return for each browser id; any id not in the map gets 0.
    std::map<BrowserId, long> matches;
    long HighlightAll(BrowserId id, const std::string& text, bool wholeWord, bool matchCase,
                      const std::string& color, bool allFrames) override {
        // Calls the base first so the call is still recorded in calls, then answers from matches.
        FakeBrowserControl::HighlightAll(id, text, wholeWord, matchCase, color, allFrames);
        auto it = matches.find(id);
        return it == matches.end() ? 0 : it->second;
    }
};

class FindWindows : public ::testing::Test {
  protected:
    void SetUp() override {
        winctl::ResetDialogSeams();
        options_ = std::make_unique<frmOptions>(Paths().options, Paths().appFolder);
        options_->Form_Load();
        // Saved reports go to a download folder of the test's own.
        options_->Model().Find("txtDownloadDir", -1)->text = (outer_ / "downloads").string();
        AppForms().options = options_.get();
        docInfo_ = std::make_unique<frmDocInfo>();
        docInfo_->Form_Load();
        AppForms().docInfo = docInfo_.get();
        // The browser form is built on the fake and on the state directory; find_ below takes
        // *wb_, so wb_ has to exist first.
        wb_ = std::make_unique<frmWB>(fake_, nullptr, state_.Dir().Path());
        AppForms().wb = wb_.get();
        wb_->Form_Load();
        find_ = std::make_unique<frmFindText>(*wb_);
        find_->Form_Load();
        AppForms().findText = find_.get();
        Pump();
        // Pumped first, so calls made by deferred loading work are cleared as well; expectations
        // on calls then cover only what the test itself does.
        fake_.Clear();
    }
    void TearDown() override {
        wb_.reset();
        find_.reset();
        docInfo_.reset();
        options_.reset();
        // Lets work queued while the windows were destroyed run now; the seams are reset
        // afterwards, so no queued answer or recorded box carries into the next test.
        Pump();
        winctl::ResetDialogSeams();
    }

    // Three tabs, with a title each; tab 2 has no document title.
    void OpenThreeTabs() {
        // Browser id 1 already exists after Form_Load; these two become ids 2 and 3, which is what
        // the maps keyed 1 to 3 in later tests rely on.
        wb_->AddWB("http://two.example/");
        wb_->AddWB("http://three.example/");
        fake_.browsers[1].document = DocumentObject{};
        fake_.browsers[1].document->title = "One";
        // Browser 2 gets a URL but no document, so its result line falls back to the location.
        fake_.browsers[2].url = "http://two.example/";
        fake_.browsers[3].document = DocumentObject{};
        fake_.browsers[3].document->title = "Three";
        // Forgets the calls made while the tabs were opened.
        fake_.Clear();
    }

    std::vector<std::string> Boxes() {
        std::vector<std::string> texts;
        for (const auto& b : winctl::ShownMessageBoxes()) {
            // Each box becomes its text, a space, a bar and its flags, for example "No Matches
            // Found |64", which is how the expectations are written.
            texts.push_back(b.text + " |" + std::to_string(b.flags));
        }
        return texts;
    }

    std::string KeywordFile() { return ReadBytes(Paths().findKeywords); }

    // Declared before the forms, so these are constructed first and destroyed last; wb_ is built
    // on state_'s directory and on fake_, and the download folder lies under outer_.
    test::ScopedProgramState state_;
    test::TempDir outer_;
    MatchingControl fake_;
    std::unique_ptr<frmOptions> options_;
    std::unique_ptr<frmDocInfo> docInfo_;
    std::unique_ptr<frmWB> wb_;
    std::unique_ptr<frmFindText> find_;
};

// ---- Find text ---------------------------------------------------------------------

TEST_F(FindWindows, FindWindowHoldsItsControlsAndTheRememberedKeywords) {
    EXPECT_EQ(find_->get_title(), "Find");
    EXPECT_EQ(find_->comFindColor.get_active_text(), "greenyellow");
    EXPECT_EQ(find_->cmdSearchAllWB.get_tooltip_text(),
              "Attempts to find and highlight matches in all webbrowsers.");
    EXPECT_TRUE(find_->KeywordItems().empty());

    // A keyword file from an earlier run fills the boxes of all three windows at load.
    WriteTextFile(Paths().findKeywords, "alpha\r\n\r\nbeta", false, true);
    frmFindText second(*wb_);
    second.Form_Load();
    EXPECT_THAT(second.KeywordItems(), ElementsAre("alpha", "", "beta"));
    EXPECT_THAT(find_->KeywordItems(), ElementsAre("alpha", "", "beta"));
    second.Form_Unload();
}

// What one press of "Find in current browser" asks of the control and says, for each
// setting of the options.
TEST_F(FindWindows, FindInCurrentBrowserTable) {
    struct Case {
        bool highlight, frames, wholeWord, matchCase, up;
        const char* color;
        bool found;
        long count;
        const char* call;
        const char* box;  // "" for none
    };
    // The three digits of a HighlightAll call follow its wholeWord, matchCase and allFrames
    // parameters, as the 101 and 010 rows show. An empty color reaches the control as greenyellow,
    // and navyblue reaches it as navy. With highlighting on, the box reports the fake's count
    // whatever findResult says; with it off, a box shows only when nothing was found.
    const Case cases[] = {
        {false, false, false, false, false, "greenyellow", true, 0, "FindNext 1 cat 100", ""},
        {false, false, true, true, true, "greenyellow", true, 0, "FindNext 1 cat 011", ""},
        {false, false, false, false, false, "greenyellow", false, 0, "FindNext 1 cat 100",
         "No Matches Found |64"},
        {true, false, false, false, false, "", false, 0, "HighlightAll 1 cat 000 greenyellow",
         "0 Matches Found. |64"},
        {true, true, true, false, false, "navyblue", false, 4, "HighlightAll 1 cat 101 navy",
         "4 Matches Found. |64"},
        {true, false, false, true, false, "red", false, 2, "HighlightAll 1 cat 010 red",
         "2 Matches Found. |64"},
    };
    for (const Case& c : cases) {
        // Resetting for every case drops the boxes recorded by earlier cases, so Boxes() holds
        // only this press; one answer is queued in case a box shows.
        winctl::ResetDialogSeams();
        winctl::QueueMessageBoxAnswer(1);
        fake_.Clear();
        fake_.findResult = c.found;
        fake_.matches[1] = c.count;
        find_->chkSearchAndHighlight.set_active(c.highlight);
        find_->chkSearchAllFrames.set_active(c.frames);
        find_->chkMatchWholeWord.set_active(c.wholeWord);
        find_->chkMatchCase.set_active(c.matchCase);
        (c.up ? find_->optFindUp : find_->optFindDown).set_active(true);
        find_->comFindColor.get_entry()->set_text(c.color);
        find_->txtFind.get_entry()->set_text("cat");
        find_->cmdFind.clicked();
        EXPECT_THAT(fake_.calls, ElementsAre(c.call)) << c.call;
        if (*c.box) {
            EXPECT_THAT(Boxes(), ElementsAre(c.box)) << c.call;
        } else {
            EXPECT_TRUE(Boxes().empty()) << c.call;
        }
    }
}

TEST_F(FindWindows, EmptyKeywordDoesNothing) {
    find_->txtFind.get_entry()->set_text("");
    find_->cmdFind.clicked();
    find_->cmdSearchAllWB.clicked();
    EXPECT_TRUE(fake_.calls.empty());
    EXPECT_TRUE(winctl::ShownMessageBoxes().empty());
    // No keyword file is created either, so an empty keyword is never remembered.
    EXPECT_FALSE(FileExists(Paths().findKeywords));
}

// Every search remembers its keyword once (a case-insensitive test on the whole file),
// in the file and in every keyword box; a line break cannot split a keyword in two.
TEST_F(FindWindows, SearchesRememberKeywordsInFileAndBoxes) {
    // Traced: "concatenate" is written first. "cat" and "Cat" are then found inside it by the
    // case-insensitive test on the whole file, and skipped. "dog\r\nhouse" is stored with each
    // break character turned into a space, giving "dog  house". Finally "dog" is found inside that
    // and skipped.
    for (const char* keyword : {"concatenate", "cat", "Cat", "dog\r\nhouse", "dog"}) {
        winctl::QueueMessageBoxAnswer(1);
        find_->txtFind.get_entry()->set_text(keyword);
        find_->cmdSearchAllWB.clicked();
    }
    EXPECT_EQ(KeywordFile(), "concatenate\r\ndog  house\r\n");
    EXPECT_THAT(find_->KeywordItems(), ElementsAre("concatenate", "dog  house"));
}

// Must-show: a word present in two of three tabs lists those two, with their titles (the
// location name for a page without one), highlighting in frames whatever "In All Frames"
// says; clicking one switches to its tab.
TEST_F(FindWindows, AllBrowsersListsTheTabsWithMatchesAndClickSwitches) {
    OpenThreeTabs();
    // Browser 1 has no match, browser 2 has 3 and browser 3 has 2, so the box reports 5 matches in
    // 2 browsers and only tabs 2 and 3 get result lines.
    fake_.matches = {{1, 0}, {2, 3}, {3, 2}};
    find_->chkSearchAllFrames.set_active(false);
    find_->comFindColor.get_entry()->set_text("yellowgreen");
    find_->txtFind.get_entry()->set_text("word");
    winctl::QueueMessageBoxAnswer(1);
    find_->cmdSearchAllWB.clicked();

    EXPECT_THAT(fake_.calls, ElementsAre("HighlightAll 1 word 001 yellowgreen",
                                         "HighlightAll 2 word 001 yellowgreen",
                                         "HighlightAll 3 word 001 yellowgreen"));
    EXPECT_THAT(Boxes(), ElementsAre("5 Matches Found in 2 Webbrowser(s). |64"));
    ASSERT_EQ(find_->ResultLines().size(), 2u);
    // Tab 2 has no title, so both its line and its tooltip show its URL.
    EXPECT_EQ(find_->ResultLines()[0].text, "http://two.example/");
    EXPECT_EQ(find_->ResultLines()[0].browserId, 2);
    EXPECT_EQ(find_->ResultLines()[1].text, "Three");
    EXPECT_EQ(find_->ResultLines()[1].browserId, 3);
    EXPECT_EQ(find_->listResult.get_children().size(), 2u);
    EXPECT_EQ(find_->ResultToolTip(0), "http://two.example/");

    // Tab positions count from 0 and browser ids from 1: tab 0 holds browser 1, and row 0 below
    // points at browser 2, whose tab is at position 1.
    wb_->ChangeTabSelection(0);
    ASSERT_EQ(wb_->CurrentBrowserId(), 1);
    // A click on the row, as the list reports it.
    find_->listResult.get_row_at_index(0)->activate();
    EXPECT_EQ(wb_->CurrentBrowserId(), 2);
    EXPECT_EQ(wb_->Tabs().Selection(), 1);
    // listResult_Click takes a row index; row 1 belongs to browser 3.
    find_->listResult_Click(1);
    EXPECT_EQ(wb_->CurrentBrowserId(), 3);

    // A new search starts with an empty list.
    fake_.matches = {};
    winctl::QueueMessageBoxAnswer(1);
    find_->cmdSearchAllWB.clicked();
    EXPECT_TRUE(find_->ResultLines().empty());
    EXPECT_TRUE(find_->listResult.get_children().empty());
}

// After a tab in the middle is closed the ids are 1 and 3: both are still searched, and a
// line whose tab has gone is reported and removed when clicked.
TEST_F(FindWindows, ClosedTabsAreSkippedAndTheirLinesRemoved) {
    OpenThreeTabs();
    fake_.matches = {{1, 1}, {2, 1}, {3, 1}};
    find_->txtFind.get_entry()->set_text("word");
    winctl::QueueMessageBoxAnswer(1);
    find_->cmdSearchAllWB.clicked();
    ASSERT_EQ(find_->ResultLines().size(), 3u);

    // Selects tab 1, which holds browser 2, and closes it through tab action 0, leaving ids 1 and
    // 3.
    wb_->ChangeTabSelection(1);
    wb_->mnuBrowserTabAction_Click(0);
    ASSERT_EQ(wb_->Tabs().Count(), 2);
    // Reset so that Boxes() shows only the box raised by the click.
    winctl::ResetDialogSeams();
    winctl::QueueMessageBoxAnswer(1);
    // Row 1 still points at browser 2, which is gone.
    find_->listResult_Click(1);
    EXPECT_THAT(Boxes(), ElementsAre("The selected browser does not exists |16"));
    ASSERT_EQ(find_->ResultLines().size(), 2u);
    // Once that line is removed, browser 3's line moves from index 2 to index 1.
    EXPECT_EQ(find_->ResultLines()[1].browserId, 3);
    // The list widget is counted only after pending events have run.
    Pump();
    EXPECT_EQ(find_->listResult.get_children().size(), 2u);

    fake_.Clear();
    winctl::QueueMessageBoxAnswer(1);
    find_->cmdSearchAllWB.clicked();
    EXPECT_THAT(fake_.calls, ElementsAre("HighlightAll 1 word 001 greenyellow",
                                         "HighlightAll 3 word 001 greenyellow"));
}

TEST_F(FindWindows, ClearListAsksAndDeletesTheKeywordFile) {
    find_->txtFind.get_entry()->set_text("kept");
    winctl::QueueMessageBoxAnswer(1);
    find_->cmdSearchAllWB.clicked();
    ASSERT_TRUE(FileExists(Paths().findKeywords));

    winctl::ResetDialogSeams();
    find_->txtFind.get_entry()->set_text("typed");
    // The combo text is cleared before the question is asked, and it stays cleared even though the
    // answer is No.
    winctl::QueueMessageBoxAnswer(mb::kIdNo);
    find_->cmdClearFindList.clicked();
    EXPECT_EQ(find_->txtFind.get_active_text(), "");
    EXPECT_THAT(Boxes(), ElementsAre("Proceed to delete all items in find combo box? |36"));
    EXPECT_TRUE(FileExists(Paths().findKeywords));

    winctl::QueueMessageBoxAnswer(mb::kIdYes);
    find_->cmdClearFindList.clicked();
    EXPECT_FALSE(FileExists(Paths().findKeywords));
    // The lists keep their items until the program starts again.
    EXPECT_THAT(find_->KeywordItems(), ElementsAre("kept"));

    // The next search starts a new file with its keyword.
    find_->txtFind.get_entry()->set_text("kept");
    winctl::QueueMessageBoxAnswer(1);
    find_->cmdSearchAllWB.clicked();
    EXPECT_EQ(KeywordFile(), "kept\r\n");
}

// Edit > Find shows the window modeless over the main window; "Exit" and the close box
// empty the result list, put the caption back and only hide the window.
TEST_F(FindWindows, ShowAndCloseKeepTheWindowLoaded) {
    wb_->show();
    wb_->ShowFindText();
    EXPECT_TRUE(find_->get_visible());
    EXPECT_FALSE(find_->get_modal());
    EXPECT_EQ(find_->get_transient_for(), wb_.get());

    fake_.matches = {{1, 2}};
    find_->txtFind.get_entry()->set_text("word");
    winctl::QueueMessageBoxAnswer(1);
    find_->cmdSearchAllWB.clicked();
    ASSERT_EQ(find_->ResultLines().size(), 1u);
    // A changed title checks that closing puts back "Find".
    find_->set_title("something else");
    find_->cmdCloseFind.clicked();
    EXPECT_FALSE(find_->get_visible());
    EXPECT_EQ(find_->get_title(), "Find");
    EXPECT_TRUE(find_->ResultLines().empty());

    wb_->ShowFindText();
    // Set before the close box, so the test can see that options survive a hide.
    find_->chkMatchCase.set_active(true);
    GdkEventAny close{};
    close.type = GDK_DELETE;
    // Aims the event at the find window's GDK window, as a delete event from the window manager
    // would be.
    close.window = find_->get_window()->gobj();
    // True means the handler consumed the delete event, so GTK's default handler does not destroy
    // the window; the next ShowFindText reuses it with match case still set.
    EXPECT_TRUE(find_->event(reinterpret_cast<GdkEvent*>(&close)));
    EXPECT_FALSE(find_->get_visible());
    wb_->ShowFindText();
    EXPECT_TRUE(find_->chkMatchCase.get_active());
    find_->CloseFindDlg();
}

// ---- Document information -------------------------------------------------------------

DocumentObject ReportPage(const std::string& title) {
    DocumentObject d;
    d.title = title;
    d.urlUnencoded = "http://one.example/";
    d.innerHTML = "<head></head><body>needle and needle</body>";
    d.outerText = "needle and needle";
    d.links = {{"http://one.example/a", "a"}};
    return d;
}

TEST_F(FindWindows, DocumentPropertiesWithoutADocumentSaysSo) {
    // Browser 1 has no document, so the error box with flags 16 shows and the window is never
    // shown.
    fake_.browsers[1].document.reset();
    winctl::QueueMessageBoxAnswer(1);
    wb_->DisplayActiveDocInfo();
    EXPECT_THAT(Boxes(), ElementsAre("Unable to retreive document object. |16"));
    EXPECT_FALSE(docInfo_->get_visible());
}

// View > Document Properties shows the window modally with the general report of the
// current tab's active document; each section is read once per showing.
TEST_F(FindWindows, DocumentPropertiesShowsTheReportsOfTheCurrentTab) {
    fake_.browsers[1].document = ReportPage("One");
    std::vector<std::string> seen;
    // Runs while the modal window is up, and ends by closing it so that DisplayActiveDocInfo
    // returns.
    test::ActWhenShown(*docInfo_, [&] {
        seen.push_back(docInfo_->get_title());
        seen.push_back(docInfo_->comboInfo.get_active_text());
        // The first 42 characters are the report's header line.
        seen.push_back(docInfo_->ReportText().substr(0, 42));
        // Index 3 is the links section, one link followed by CR LF; index 9 is empty.
        docInfo_->comboInfo.set_active(3);
        seen.push_back(docInfo_->ReportText());
        docInfo_->comboInfo.set_active(9);
        seen.push_back(docInfo_->ReportText());
        docInfo_->comboInfo.set_active(0);
        docInfo_->cmdClose.clicked();
    });
    wb_->DisplayActiveDocInfo();
    EXPECT_THAT(seen, ElementsAre("One", "General Information",
                                  "<<<<<<<<ACTIVE DOCUMENT INFORMATION>>>>>>>",
                                  "http://one.example/a\r\n", ""));
    // Three sections were viewed, but the control was asked for the document only once.
    EXPECT_EQ(std::count(fake_.calls.begin(), fake_.calls.end(), "ActiveFrameDocument 1"), 1);
    // Closing forgets the document and empties the view.
    EXPECT_FALSE(docInfo_->get_visible());
    EXPECT_FALSE(docInfo_->Reports().HasDocument());
    EXPECT_EQ(docInfo_->ReportText(), "");
}

TEST_F(FindWindows, FramesetPagesAddTheMainDocument) {
    fake_.browsers[1].document = ReportPage("Frame");
    ASSERT_TRUE(docInfo_->SetDocumentObject(fake_, 1));
    // Without the frameset flag, no main-frameset section appears.
    EXPECT_EQ(docInfo_->ReportText().find("MAIN FRAMESET"), std::string::npos);

    fake_.browsers[1].frameset = true;
    ASSERT_TRUE(docInfo_->SetDocumentObject(fake_, 1));
    EXPECT_NE(
        docInfo_->ReportText().find("\r\n\r\n<<<<<<<<MAIN FRAMESET DOCUMENT INFORMATION>>>>>>>"),
        std::string::npos);
    EXPECT_NE(docInfo_->ReportText().find("<<<<<<<<MAIN FRAMSET SOURCE>>>>>>>"), std::string::npos);
    // Id 0 names no browser, so setting the document fails.
    EXPECT_FALSE(docInfo_->SetDocumentObject(fake_, 0));
}

TEST_F(FindWindows, FindInTheReportStepsThroughMatchesThenStartsOver) {
    fake_.browsers[1].document = ReportPage("Page");
    ASSERT_TRUE(docInfo_->SetDocumentObject(fake_, 1));
    docInfo_->comboInfo.set_active(2);  // "needle and needle"
    std::vector<std::string> steps;
    auto find = [&] {
        docInfo_->cmdFind.clicked();
        Gtk::TextIter a, b;
        const bool selected = docInfo_->txtReport.get_buffer()->get_selection_bounds(a, b);
        steps.push_back(docInfo_->get_title() + " " +
                        (selected
                             ? std::to_string(a.get_offset()) + "-" + std::to_string(b.get_offset())
                             : std::string("none")));
    };
    docInfo_->txtFind.get_entry()->set_text("needle");
    // Four presses: the matches at 0-6 and 11-17 are found in turn. The third press finds nothing,
    // sets the title and leaves the selection where it was. The fourth starts over at 0-6, but the
    // title keeps its message.
    for (int i = 0; i < 4; ++i) {
        find();
    }
    // The selection stays where it was when nothing more is found.
    EXPECT_THAT(steps, ElementsAre("Page 0-6", "Page 11-17", "No More Matches Found 11-17",
                                   "No More Matches Found 0-6"));
    // The report search shares the keyword file with the Find window and also adds to find_'s
    // items.
    EXPECT_EQ(KeywordFile(), "needle\r\n");
    EXPECT_THAT(find_->KeywordItems(), ElementsAre("needle"));
}

// The report is saved through the kiosk's own Save dialog into the download folder, under
// the caption cut to 35 characters; an empty report is not saved.
TEST_F(FindWindows, SavingTheReport) {
    // A 40-character title gives a suggested name made of its first 35 characters and "...".
    const std::string title(40, 'T');
    fake_.browsers[1].document = ReportPage(title);
    const std::string folder = DownloadFolder();
    ASSERT_EQ(folder, (outer_ / "downloads").string());
    ASSERT_TRUE(docInfo_->SetDocumentObject(fake_, 1));
    docInfo_->comboInfo.set_active(3);
    winctl::QueueSaveFileDialogAnswer("report");
    docInfo_->ReportMenuCommand(frmDocInfo::kCmdSave);
    ASSERT_EQ(winctl::ShownSaveFileDialogs().size(), 1u);
    const auto& shown = winctl::ShownSaveFileDialogs()[0];
    EXPECT_EQ(shown.title, "Save Document Information");
    EXPECT_EQ(shown.folder, folder);
    EXPECT_EQ(shown.suggestedName, std::string(35, 'T') + "...");
    EXPECT_EQ(shown.defaultExtension, ".txt");
    // The links text already ends in CR LF, and the saved file carries one more after it.
    EXPECT_EQ(ReadBytes(fs::path(folder) / "report.txt"), "http://one.example/a\r\n\r\n");

    // A name with a path in it still lands in the download folder.
    winctl::QueueSaveFileDialogAnswer("../../escape");
    docInfo_->SaveDocInfoRichEditText();
    EXPECT_FALSE(fs::exists(fs::path(folder).parent_path() / "escape.txt"));

    winctl::ResetDialogSeams();
    // Section 9 is empty, so saving shows "Nothing to save" with flags 48 and opens no dialog.
    docInfo_->comboInfo.set_active(9);
    winctl::QueueMessageBoxAnswer(1);
    docInfo_->SaveDocInfoRichEditText();
    EXPECT_THAT(Boxes(), ElementsAre("Nothing to save |48"));
    EXPECT_TRUE(winctl::ShownSaveFileDialogs().empty());
}

TEST_F(FindWindows, ReportMenuFollowsTheView) {
    fake_.browsers[1].document = ReportPage("Page");
    ASSERT_TRUE(docInfo_->SetDocumentObject(fake_, 1));
    docInfo_->comboInfo.set_active(2);
    // Returns one digit per command, in the order undo, redo, cut, copy, delete, select all, save,
    // after PrepareReportMenu has set which items are enabled.
    auto enabled = [&] {
        docInfo_->PrepareReportMenu();
        std::string flags;
        for (int c :
             {frmDocInfo::kCmdUndo, frmDocInfo::kCmdRedo, frmDocInfo::kCmdCut, frmDocInfo::kCmdCopy,
              frmDocInfo::kCmdDelete, frmDocInfo::kCmdSelectAll, frmDocInfo::kCmdSave}) {
            flags += docInfo_->reportItems[c]->get_sensitive() ? '1' : '0';
        }
        return flags;
    };
    // With nothing selected, only select all and save are on.
    EXPECT_EQ(enabled(), "0000011");
    docInfo_->ReportMenuCommand(frmDocInfo::kCmdSelectAll);
    // A selection turns on cut, copy and delete.
    EXPECT_EQ(enabled(), "0011111");
    docInfo_->ReportMenuCommand(frmDocInfo::kCmdDelete);
    EXPECT_EQ(docInfo_->ReportText(), "");
    // After the delete, undo is on and the selection commands are off again.
    EXPECT_EQ(enabled(), "1000011");
    docInfo_->ReportMenuCommand(frmDocInfo::kCmdUndo);
    EXPECT_EQ(docInfo_->ReportText(), "needle and needle");
    // After the undo, redo is on and undo is off.
    EXPECT_EQ(enabled(), "0100011");
    docInfo_->ReportMenuCommand(frmDocInfo::kCmdRedo);
    EXPECT_EQ(docInfo_->ReportText(), "");
}

}  // namespace
}  // namespace vz
