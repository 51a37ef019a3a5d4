/*
 * Drives the find window and the document-information window against a live browser control,
 * serving pages from two local test servers whose different ports make two origins. The fixture
 * builds the options, document-info, main and find forms in that order and registers each in
 * AppForms so the forms can reach one another. It then waits for browser 1 to show the start page.
 * Tests add tabs, press the forms' buttons and set their check boxes, then read back the message
 * boxes caught by the dialog seams, the result list and the report text.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "EngineTestSupport.h"
#include "ProgramState.h"
#include "browser/AppForms.h"
#include "browser/frmWB.h"
#include "core/CRegSettings.h"
#include "core/modMain.h"
#include "kiosk/Timers.h"
#include "options/frmOptions.h"
#include "tools/DocInfoReport.h"
#include "tools/frmDocInfo.h"
#include "tools/frmFindText.h"
#include "winctl/MessageBox.h"

namespace vz::test {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::Not;

// The main window, the find window and the document window with the real control, over
// pages of two origins.
class FindWindowsEngine : public ::testing::Test {
  protected:
    // Seams are reset first so boxes or queued answers from an earlier test cannot show up here.
    // The start address is saved and served before any form loads. The last step waits until
    // browser 1 shows that page, so each test starts from it.
    void SetUp() override {
        winctl::ResetDialogSeams();
        Settings().SaveRunSetting(kSettingsKey, "URL_DEFALT", server_.Url("/start"));
        server_.Page("/start",
                     "<html><head><title>Start</title></head><body>nothing</body></html>");
        options_ = std::make_unique<frmOptions>(Paths().options, Paths().appFolder);
        options_->Form_Load();
        AppForms().options = options_.get();
        docInfo_ = std::make_unique<frmDocInfo>();
        docInfo_->Form_Load();
        AppForms().docInfo = docInfo_.get();
        // The main form gets the control, its GTK widget wrapped for gtkmm, and the directory of
        // the scoped program state.
        wb_ = std::make_unique<frmWB>(control_, Glib::wrap(control_.Widget()), state_.Dir().Path());
        AppForms().wb = wb_.get();
        wb_->Form_Load();
        wb_->show();
        // The find form takes the main form by reference, so it can only be built once wb_ exists.
        find_ = std::make_unique<frmFindText>(*wb_);
        find_->Form_Load();
        AppForms().findText = find_.get();
        ASSERT_TRUE(Loaded(1, "Start"));
    }
    // Answers a test queued but never used are cleared again, and the forms are released here
    // while control_, the servers and the state still exist.
    void TearDown() override {
        winctl::ResetDialogSeams();
        wb_.reset();
        find_.reset();
        docInfo_.reset();
        options_.reset();
    }

    // The browser shows its page, frames included, under the title.
    bool Loaded(BrowserId id, const std::string& title) {
        // A matching title alone can arrive before the page and its frames are done, so both the
        // title and the complete ready state are polled. The result is what WaitFor returns, so
        // false means the page never settled within its wait.
        return WaitFor([&] {
            return control_.DocumentTitle(id) == title &&
                   control_.ReadyState(id) == ready::kComplete;
        });
    }

    // Keeps only each box's text, in the order ShownMessageBoxes gives them, so tests can compare
    // whole sequences with one equality.
    std::vector<std::string> Boxes() const {
        std::vector<std::string> texts;
        for (const auto& b : winctl::ShownMessageBoxes()) {
            texts.push_back(b.text);
        }
        return texts;
    }

    ScopedProgramState state_;
    TestServer server_;
    TestServer other_;  // another port, so another origin
    // The one control shared by the main form and the document window; tests query it by
    // BrowserId.
    kwWB control_;
    std::unique_ptr<frmOptions> options_;
    std::unique_ptr<frmDocInfo> docInfo_;
    std::unique_ptr<frmWB> wb_;
    std::unique_ptr<frmFindText> find_;
};

// Three tabs: the start page without the word, a page with it twice, and a page that
// holds it only inside a frame of another origin.
TEST_F(FindWindowsEngine, FindAndHighlightAcrossTabsAndAFrameOfAnotherOrigin) {
    server_.Page("/two",
                 "<html><head><title>Two</title></head><body><p>zebra and Zebra "
                 "and zebras</p></body></html>");
    other_.Page("/inner", "<html><body><p>a zebra inside</p></body></html>");
    server_.Page("/three",
                 "<html><head><title>Three</title></head><body><p>outer</p>"
                 "<iframe src='" +
                     other_.Url("/inner") + "'></iframe></body></html>");
    // The start page holds browser 1, so these tabs become browsers 2 and 3, the ids the waits and
    // clicks below use.
    wb_->AddWB(server_.Url("/two"));
    wb_->AddWB(server_.Url("/three"));
    ASSERT_TRUE(Loaded(2, "Two"));
    ASSERT_TRUE(Loaded(3, "Three"));

    find_->chkSearchAllFrames.set_active(false);
    // With whole words on, tab 2 gives "zebra" and "Zebra" but not "zebras", and tab 3 gives the
    // one word in its frame: 2 + 1 = 3 matches in 2 browsers. The all-tabs search counts that
    // frame even with "In All Frames" off.
    find_->chkMatchWholeWord.set_active(true);
    find_->txtFind.get_entry()->set_text("zebra");
    // The frame of the other origin may still be starting its script: the search is
    // repeated until it answers, as a visitor would press the button again.
    ASSERT_TRUE(WaitFor([&] {
        winctl::ResetDialogSeams();
        // Seams are reset inside each attempt, so only this attempt's box is compared. The queued
        // answer closes that box.
        winctl::QueueMessageBoxAnswer(1);
        find_->cmdSearchAllWB.clicked();
        return Boxes() == std::vector<std::string>{"3 Matches Found in 2 Webbrowser(s)."};
    }));
    // Result lines name only the tabs that matched, by title and in tab order, so the start page
    // is absent. A line's tool tip is its tab's address.
    ASSERT_EQ(find_->ResultLines().size(), 2u);
    EXPECT_EQ(find_->ResultLines()[0].text, "Two");
    EXPECT_EQ(find_->ResultLines()[1].text, "Three");
    EXPECT_EQ(find_->ResultToolTip(1), server_.Url("/three"));

    // Clicking a result line selects that tab in the main form and brings the same browser to the
    // front of the control.
    find_->listResult_Click(1);
    EXPECT_EQ(wb_->CurrentBrowserId(), 3);
    EXPECT_EQ(control_.FrontBrowser(), 3);
    find_->listResult_Click(0);
    EXPECT_EQ(wb_->CurrentBrowserId(), 2);

    // In the current tab, frames count only with "In All Frames".
    find_->listResult_Click(1);
    // Tab 3 is current and holds the word only inside its frame: 0 matches with frames off, 1 with
    // them on.
    find_->chkSearchAndHighlight.set_active(true);
    for (bool frames : {false, true}) {
        winctl::ResetDialogSeams();
        winctl::QueueMessageBoxAnswer(1);
        find_->chkSearchAllFrames.set_active(frames);
        find_->cmdFind.clicked();
        EXPECT_THAT(Boxes(), ElementsAre(frames ? "1 Matches Found." : "0 Matches Found."));
    }

    // Stepping to the next match: found on tab 2, not in the start page.
    find_->chkSearchAndHighlight.set_active(false);
    // Back on tab 2, which holds the word, a step search that finds it shows no box at all.
    find_->listResult_Click(0);
    winctl::ResetDialogSeams();
    find_->cmdFind.clicked();
    EXPECT_TRUE(Boxes().empty());
    // Tab index 0 is the start page, which lacks the word, so the step search reports through one
    // box.
    wb_->ChangeTabSelection(0);
    winctl::QueueMessageBoxAnswer(1);
    find_->cmdFind.clicked();
    EXPECT_THAT(Boxes(), ElementsAre("No Matches Found"));
}

// The document window's sections for a page with frames, scripts, forms and embeds.
TEST_F(FindWindowsEngine, DocumentReportSections) {
    server_.Page("/frame", "<html><body>framed</body></html>");
    // Served with an explicit status and type, so the script has its own address for the scripts
    // section.
    server_.Serve("/s.js", {200, "text/javascript", "var fromFile = 1;", {}});
    // Each part feeds one section: three spaces in "First   line", links that repeat in other
    // letter cases, a same-origin and a cross-origin frame, a form with a control named "action",
    // and an embed.
    server_.Page("/doc",
                 "<html><head><title>Report page</title>"
                 "<script src='/s.js'></script><script>var inline = 2;</script></head><body>"
                 "<p>First   line</p><p>Second line</p>"
                 "<a href='/ab'>ab</a> <a href='/a'>a</a> <a href='/AB'>AB</a> <a href='/b'>b</a>"
                 "<img src='/i.png' alt='i'>"
                 "<iframe src='/frame'></iframe><iframe src='" +
                     other_.Url("/frame") +
                     "'></iframe>"
                     "<form name='f1' action='/go' method='post'>"
                     "<input name='action' value='x'></form>"
                     "<embed src='/clip.svg' type='image/svg+xml' width='32' height='24'>"
                     "</body></html>");
    other_.Page("/frame", "<html><body>other</body></html>");
    wb_->AddWB(server_.Url("/doc"));
    ASSERT_TRUE(Loaded(2, "Report page"));
    // The report reads browser 2 through the same control the main form uses.
    ASSERT_TRUE(docInfo_->SetDocumentObject(control_, 2));
    EXPECT_EQ(docInfo_->get_title(), "Report page");

    // Choosing a combo entry selects the section ReportText returns. Indexes 0 to 9 are the
    // sections checked below.
    auto section = [&](int index) {
        docInfo_->comboInfo.set_active(index);
        return docInfo_->ReportText();
    };
    const std::string general = section(0);
    // Values sit on their own line after a tab, with CRLF line ends; the domain is the test
    // server's host.
    EXPECT_THAT(general, HasSubstr("<<<<<<<<ACTIVE DOCUMENT INFORMATION>>>>>>>\r\nTITLE >> "
                                   "\r\n\tReport page\r\nDOMAIN >> \r\n\t127.0.0.1\r\n"));
    EXPECT_THAT(general, HasSubstr("URL ADDRESS >> \r\n\t" + server_.Url("/doc") + "\r\n"));
    EXPECT_THAT(general, HasSubstr("PROTOCOL >> \r\n\tHyperText Transfer Protocol\r\n"));
    // This page has no frameset, so the general report carries no frameset block.
    EXPECT_THAT(general, Not(HasSubstr("MAIN FRAMESET")));
    // Section 1 is the source and keeps the three spaces. In section 2, the text, they collapse to
    // one.
    EXPECT_THAT(section(1), HasSubstr("<p>First   line</p>"));
    EXPECT_THAT(section(2), HasSubstr("First line"));
    // Addresses held by an earlier one, in any letter case, are left out.
    EXPECT_EQ(section(3), server_.Url("/ab") + "\r\n" + server_.Url("/b") + "\r\n");
    // Only the img element is listed, resolved to a full address.
    EXPECT_EQ(section(4), server_.Url("/i.png") + "\r\n");
    // The external script is listed by its resolved SOURCE, the inline one by its CODE.
    const std::string scripts = section(5);
    EXPECT_THAT(scripts, HasSubstr("SOURCE >>\r\n\t" + server_.Url("/s.js") + "\r\n"));
    EXPECT_THAT(scripts, HasSubstr("CODE >>\r\n\tvar inline = 2;\r\n"));
    // Frames appear in document order, and the frame of the other origin is listed like the rest.
    EXPECT_EQ(section(6), server_.Url("/frame") + "\r\n" + other_.Url("/frame") + "\r\n");
    EXPECT_EQ(section(7), "<<<<<<<<<<<<<<<<<<<<BEGIN EMBED>>>>>>>>>>>>>>>>>>\r\nSRC >>\r\n\t" +
                              server_.Url("/clip.svg") +
                              "\r\nWIDTH >>\r\n\t32\r\nHEIGHT >>\r\n\t24\r\n"
                              "<<<<<<<<<<<<<<<<<<<<END EMBED>>>>>>>>>>>>>>>>>>\r\n");
    // A control named "action" does not hide the form's own action.
    EXPECT_EQ(section(8),
              "<<<<<<<<<<<<<<<<<<<<BEGIN FORM>>>>>>>>>>>>>>>>>>\r\nNAME >>\r\n\tf1\r\n"
              "ACTION >>\r\n\t" +
                  server_.Url("/go") +
                  "\r\nMETHOD >>\r\n\tpost\r\n"
                  "<<<<<<<<<<<<<<<<<<<<END FORM>>>>>>>>>>>>>>>>>>\r\n");
    // Section 9 is empty for this page.
    EXPECT_EQ(section(9), "");
}

// A frameset page adds its main document and that document's source to the general
// report.
TEST_F(FindWindowsEngine, FramesetPageReport) {
    server_.Page("/left", "<html><head><title>Left</title></head><body>left</body></html>");
    // Both frames load the same page, so the frameset itself is the only document titled "Set".
    server_.Page("/set",
                 "<html><head><title>Set</title></head><frameset cols='50%,50%'>"
                 "<frame src='/left'><frame src='/left'></frameset></html>");
    wb_->AddWB(server_.Url("/set"));
    ASSERT_TRUE(Loaded(2, "Set"));
    ASSERT_TRUE(docInfo_->SetDocumentObject(control_, 2));
    // ReportText is read without choosing a section. The checks below find the general report's
    // frameset blocks in it.
    const std::string general = docInfo_->ReportText();
    // The frameset block follows a blank line after the active document's block and repeats its
    // TITLE layout.
    EXPECT_THAT(general, HasSubstr("\r\n\r\n<<<<<<<<MAIN FRAMESET DOCUMENT INFORMATION>>>>>>>"
                                   "\r\nTITLE >> \r\n\tSet\r\n"));
    // The frameset's source begins at its head element after a blank line, and attributes come
    // back double-quoted, as the next check shows.
    EXPECT_THAT(general, HasSubstr("\r\n<<<<<<<<MAIN FRAMSET SOURCE>>>>>>>\r\n\r\n<head>"));
    EXPECT_THAT(general, HasSubstr("<frame src=\"/left\">"));
}

}  // namespace
}  // namespace vz::test
