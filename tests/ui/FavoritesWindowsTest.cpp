#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "DialogDriver.h"
#include "ModalDriver.h"

// Last: it brings Xlib's macros along.
#include "FavoritesWindowsFixture.h"

namespace vz {
namespace {

namespace fs = std::filesystem;
using namespace test;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

// ---- Loading, mirroring and closing ---------------------------------------------------

TEST_F(FavoritesWindowsTest, TheTreeMirrorsTheFileAndTheMenuFollowsIt) {
    EXPECT_EQ(fav_.get_title(), "Favorites");
    EXPECT_EQ(fav_.cmdFind.get_tooltip_text(), "Find in Favorites");
    ExpectTreeShowsStore();
    EXPECT_EQ(Store().NodeCount(), 7u);
    // The quick-link flag of the file gave the bar its button.
    EXPECT_THAT(bar_.buttons, ElementsAre(FakeQuickLinks::Button{kWorld, false, "World"}));

    ASSERT_NE(fav_.FavMenu(), nullptr);
    std::vector<std::string> top;
    for (Gtk::Widget* child : fav_.FavMenu()->get_children()) {
        auto* item = dynamic_cast<Gtk::MenuItem*>(child);
        top.push_back(item ? std::string(item->get_label()) : "?");
    }
    EXPECT_THAT(top, ElementsAre("Add to Favorites...", "Open Favorites...", "", "News", "Sport"));
    EXPECT_EQ(fav_.FirstMenuId(), 3098);
    Gtk::Menu* local = fav_.SubmenuFor(kLocal);
    ASSERT_NE(local, nullptr);
    ASSERT_EQ(local->get_children().size(), 2u);

    // A pick in a submenu reaches the main window's handler with the link's id.
    std::vector<int> picks;
    fav_.SetMenuCommandHandler([&picks](int id) { picks.push_back(id); });
    static_cast<Gtk::MenuItem*>(local->get_children()[1])->activate();
    static_cast<Gtk::MenuItem*>(fav_.FavMenu()->get_children()[1])->activate();
    EXPECT_THAT(picks, ElementsAre(kTraffic, 3099));
}

TEST_F(FavoritesWindowsTest, ALoadStoppedByAMalformedLineIsReported) {
    std::vector<std::string> logged;
    SetMessageBoxHandler([&logged](const std::string& text, int, const std::string&) {
        logged.push_back(text);
        return 1;
    });
    WriteFile(Paths().favorites, "Kept|2|2|1|0||\r\n\tBroken|x|3|1|0||\r\n\tLater|3|3|1|0|u|\r\n");
    fav_.LoadFavFromFile(Paths().favorites, nullptr);
    SetMessageBoxHandler(nullptr);
    EXPECT_THAT(logged, ElementsAre("Error 13 (Type mismatch) in procedure LoadFavFromFile of "
                                    "Form frmFavorites"));
    EXPECT_EQ(Store().NodeCount(), 1u);
    ExpectTreeShowsStore();
}

TEST_F(FavoritesWindowsTest, TheCloseBoxOnlyHidesAndUnloadingSaves) {
    // The close box, as a window manager sends it.
    GdkEventAny event{};
    event.type = GDK_DELETE;
    fav_.event(reinterpret_cast<GdkEvent*>(&event));
    EXPECT_FALSE(fav_.get_visible());
    fav_.ShowOwned(nullptr);
    EXPECT_TRUE(fav_.get_visible());
    EXPECT_EQ(Store().NodeCount(), 7u);
    ExpectTreeShowsStore();
    // Without a window manager the window closes itself.
    fav_.cmdClose.clicked();
    EXPECT_FALSE(fav_.get_visible());

    // A change that was not saved yet reaches the file when the program ends.
    Store().SetCaption(Node(kWorld), "Planet");
    EXPECT_THAT(FavFileText(), ::testing::Not(::testing::HasSubstr("Planet")));
    fav_.Form_Unload();
    EXPECT_THAT(Lines(FavFileText()),
                ::testing::Contains("\tPlanet|3|3|1|3106|http://world.example/|1"));
    EXPECT_EQ(Store().NodeCount(), 0u);
    // A second unload has nothing to write and leaves the file alone.
    const std::string saved = FavFileText();
    fav_.Form_Unload();
    EXPECT_EQ(FavFileText(), saved);
}

// ---- Check boxes ----------------------------------------------------------------------

TEST_F(FavoritesWindowsTest, CheckBoxClicksPropagateAndAreSavedAtOnce) {
    const struct {
        int clicked;
        std::vector<std::pair<int, int>> states;  // id, state afterwards
    } steps[] = {
        // One link of two checked: its folder stays unchecked.
        {kWeather, {{kWeather, 2}, {kTraffic, 1}, {kLocal, 1}, {kNews, 1}}},
        // Every link of the folder checked: the folder follows.
        {kTraffic, {{kWeather, 2}, {kTraffic, 2}, {kLocal, 2}, {kNews, 1}}},
        // A folder hands its new state to everything below it.
        {kLocal, {{kWeather, 1}, {kTraffic, 1}, {kLocal, 1}, {kNews, 1}}},
        {kNews, {{kNews, 2}, {kLocal, 2}, {kWeather, 2}, {kTraffic, 2}, {kWorld, 2}}},
        // Unchecking a link unchecks the checked folders above it.
        {kWeather, {{kWeather, 1}, {kLocal, 1}, {kNews, 1}, {kTraffic, 2}, {kWorld, 2}}},
    };
    for (const auto& step : steps) {
        const int before = Node(step.clicked).stateImage;
        ClickCheckBox(step.clicked);
        ASSERT_TRUE(test::PumpUntil([&] { return Node(step.clicked).stateImage != before; }))
            << "click on " << step.clicked;
        for (const auto& [id, state] : step.states) {
            EXPECT_EQ(Node(id).stateImage, state) << "after " << step.clicked << ": " << id;
        }
        // The file was written at once, and says the same.
        EXPECT_EQ(FavFileText(), Store().FavFileText()) << step.clicked;
        ExpectTreeShowsStore();
    }
    EXPECT_THAT(Lines(FavFileText()),
                ::testing::Contains("\t\tTraffic|3|3|2|3105|http://traffic.example/|"));

    // A partly checked box becomes unchecked.
    Store().SetStateImage(Node(kScores), kStatePartly);
    ClickCheckBox(kScores);
    ASSERT_TRUE(test::PumpUntil([&] { return Node(kScores).stateImage == kStateUnchecked; }));
    EXPECT_THAT(Lines(FavFileText()),
                ::testing::Contains("\tScores|3|3|1|3108|http://scores.example/|"));
}

// ---- Selecting and finding ------------------------------------------------------------

TEST_F(FavoritesWindowsTest, SearchSelectsAndOpensTheFirstMatchDepthFirst) {
    fav_.txtFind.get_entry()->set_text("AFFIC");
    fav_.cmdFind_Click();
    EXPECT_EQ(fav_.SelectedNode(), &Node(kTraffic));
    EXPECT_THAT(opened_, ElementsAre("http://traffic.example/"));
    // Captions only: a word of a URL finds nothing.
    AnswerBoxes({});
    fav_.txtFind.get_entry()->set_text("example");
    fav_.txtFind.get_entry()->activate();
    EXPECT_THAT(Boxes(), ElementsAre("Search Favorites|64|No matches found for >>example<<"));
    EXPECT_EQ(fav_.SelectedNode(), &Node(kTraffic));
    EXPECT_EQ(opened_.size(), 1u);
    // Both words joined the shared keyword list, in the file and in the box.
    EXPECT_THAT(ReadFindKeywords(Paths().findKeywords), ElementsAre("AFFIC", "example"));
    EXPECT_EQ(fav_.txtFind.get_model()->children().size(), 2u);
    // An empty box searches nothing.
    AnswerBoxes({});
    fav_.txtFind.get_entry()->set_text("");
    fav_.cmdFind_Click();
    EXPECT_THAT(Boxes(), IsEmpty());
}

TEST_F(FavoritesWindowsTest, SelectingALinkOpensItButNotWhileTheContextMenuIsPrepared) {
    fav_.SelectNode(&Node(kScores));
    EXPECT_THAT(opened_, ElementsAre("http://scores.example/"));
    // A container opens nothing.
    fav_.SelectNode(&Node(kLocal));
    EXPECT_EQ(opened_.size(), 1u);
    // The right click selects the link for the menu without opening it.
    PickFromFavMenu(&Node(kWeather), nullptr);
    EXPECT_EQ(tagWhileShown_, "a");
    EXPECT_EQ(fav_.SelectedNode(), &Node(kWeather));
    EXPECT_EQ(opened_.size(), 1u);
}

// ---- Context menu ---------------------------------------------------------------------

TEST_F(FavoritesWindowsTest, ContextMenuCaptionsFollowTheNode) {
    const struct {
        int id;
        std::vector<std::string> labels;
    } cases[] = {
        {kWeather,
         {"Edit: Weather", "Delete: Weather", "Auto Start URL Off", "Add to Quick Link Toolbar",
          "Import IE Favorites", "Export to ... (disabled)"}},
        {kScores,
         {"Edit: Scores", "Delete: Scores", "Auto Start URL On", "Add to Quick Link Toolbar",
          "Import IE Favorites", "Export to ... (disabled)"}},
        {kWorld,
         {"Edit: World", "Delete: World", "Auto Start URL Off", "Remove from Quick Link Toolbar",
          "Import IE Favorites", "Export to ... (disabled)"}},
    };
    for (const auto& c : cases) {
        PickFromFavMenu(&Node(c.id), nullptr);
        EXPECT_EQ(shownLabels_, c.labels) << c.id;
        EXPECT_EQ(AutoStartItem().get_active(), Node(c.id).stateImage == kStateChecked);
        EXPECT_EQ(fav_.CurrentNode(), &Node(c.id));
    }
}

TEST_F(FavoritesWindowsTest, EditChangesValueAndCaptionThroughTheDialog) {
    frmEditFav& dialog = fav_.EditDialog();
    std::vector<std::string> shown;
    test::ActWhenShown(dialog, [&] {
        shown = {dialog.get_title(), dialog.lblUrl.get_text(), dialog.txtCaption.get_text(),
                 dialog.txtUrl.get_text()};
        dialog.txtCaption.set_text("Weather today");
        dialog.txtUrl.set_text("http://weather.example/today");
        dialog.cmdResult[0].clicked();
    });
    PickFromFavMenu(&Node(kWeather), fav_.mnuFavAction[1]);
    EXPECT_THAT(shown, ElementsAre("Edit", "Url:", "Weather", "http://weather.example/"));
    EXPECT_EQ(Node(kWeather).caption, "Weather today");
    EXPECT_EQ(Store().GetUrlFromCollection(kWeather), "http://weather.example/today");
    // Refreshed: the file and the tree say the same.
    EXPECT_THAT(Lines(FavFileText()),
                ::testing::Contains("\t\tWeather today|3|3|1|3104|http://weather.example/today|"));
    ExpectTreeShowsStore();

    // A container's value is its description; Cancel changes nothing.
    test::ActWhenShown(dialog, [&] {
        shown = {dialog.lblUrl.get_text(), dialog.txtUrl.get_text()};
        dialog.txtCaption.set_text("Changed");
        dialog.cmdResult[1].clicked();
    });
    PickFromFavMenu(&Node(kLocal), fav_.mnuFavAction[1]);
    EXPECT_THAT(shown, ElementsAre("Description:", "Town news"));
    EXPECT_EQ(Node(kLocal).caption, "Local");

    // An empty caption keeps the old one, the value still changes.
    test::ActWhenShown(dialog, [&] {
        dialog.txtCaption.set_text("");
        dialog.txtUrl.set_text("Local news");
        dialog.cmdResult[0].clicked();
    });
    PickFromFavMenu(&Node(kLocal), fav_.mnuFavAction[1]);
    EXPECT_EQ(Node(kLocal).caption, "Local");
    EXPECT_EQ(Store().GetUrlFromCollection(kLocal), "Local news");
}

TEST_F(FavoritesWindowsTest, DeleteAsksFirstAndTakesTheQuickLinkButtonsAlong) {
    AnswerBoxes({mb::kIdNo});
    PickFromFavMenu(&Node(kNews), fav_.mnuFavAction[2]);
    EXPECT_THAT(Boxes(), ElementsAre("Delete Item|36|Proceed to delete: News"));
    EXPECT_EQ(Store().NodeCount(), 7u);
    EXPECT_EQ(bar_.buttons.size(), 1u);

    // The row of the deleted folder was selected; the link that takes its place is not
    // opened by that.
    AnswerBoxes({mb::kIdYes});
    PickFromFavMenu(&Node(kLocal), fav_.mnuFavAction[2]);
    EXPECT_THAT(Boxes(), ElementsAre("Delete Item|36|Proceed to delete: Local"));
    for (int id : {kLocal, kWeather, kTraffic}) {
        EXPECT_EQ(Store().FindNode(id), nullptr) << id;
    }
    EXPECT_THAT(opened_, IsEmpty());
    ExpectTreeShowsStore();

    AnswerBoxes({mb::kIdYes});
    const int visibleBefore = bar_.visibleCalls;
    PickFromFavMenu(&Node(kNews), fav_.mnuFavAction[2]);
    EXPECT_THAT(Boxes(), ElementsAre("Delete Item|36|Proceed to delete: News"));
    EXPECT_EQ(Store().FindNode(kNews), nullptr);
    EXPECT_EQ(Store().FindNode(kWorld), nullptr);
    EXPECT_EQ(Store().NodeCount(), 2u);
    // World, inside News, had the bar's only button.
    EXPECT_THAT(bar_.buttons, IsEmpty());
    EXPECT_GT(bar_.visibleCalls, visibleBefore);
    EXPECT_EQ(fav_.CurrentNode(), nullptr);
    EXPECT_THAT(Lines(FavFileText()), ElementsAre("Sport|2|2|1|3107|Games|",
                                                  "\tScores|3|3|2|3108|http://scores.example/|"));
    ExpectTreeShowsStore();
}

TEST_F(FavoritesWindowsTest, AutoStartTurnsOnAndOffWithoutSaving) {
    const std::string file = FavFileText();
    PickFromFavMenu(&Node(kWeather), &AutoStartItem());
    EXPECT_EQ(Node(kWeather).stateImage, kStateChecked);
    EXPECT_EQ(AutoStartItem().get_label(), "Auto Start URL On");
    EXPECT_TRUE(AutoStartItem().get_active());
    // Nothing else changes: no propagation, no refresh.
    EXPECT_EQ(Node(kLocal).stateImage, kStateUnchecked);
    EXPECT_EQ(FavFileText(), file);
    ExpectTreeShowsStore();

    PickFromFavMenu(&Node(kWeather), &AutoStartItem());
    EXPECT_EQ(shownLabels_[2], "Auto Start URL On");
    EXPECT_EQ(Node(kWeather).stateImage, kStateUnchecked);
    EXPECT_EQ(AutoStartItem().get_label(), "Auto Start URL Off");
    EXPECT_FALSE(AutoStartItem().get_active());
}

TEST_F(FavoritesWindowsTest, QuickLinksAreAddedAndRemovedOnTheBar) {
    PickFromFavMenu(&Node(kTraffic), fav_.mnuFavAction[5]);
    PickFromFavMenu(&Node(kLocal), fav_.mnuFavAction[5]);
    EXPECT_THAT(bar_.buttons, ElementsAre(FakeQuickLinks::Button{kWorld, false, "World"},
                                          FakeQuickLinks::Button{kTraffic, false, "Traffic"},
                                          FakeQuickLinks::Button{kLocal, true, "Local"}));
    EXPECT_EQ(bar_.visibleCalls, 2);
    // The refresh wrote the flags.
    EXPECT_THAT(Lines(FavFileText()),
                ::testing::IsSupersetOf({"\tLocal|0|1|1|3103|Town news|1",
                                         "\t\tTraffic|3|3|1|3105|http://traffic.example/|1"}));

    // Removing asks first; No keeps the button.
    AnswerBoxes({mb::kIdNo, mb::kIdYes});
    PickFromFavMenu(&Node(kWorld), fav_.mnuFavAction[5]);
    EXPECT_EQ(bar_.buttons.size(), 3u);
    PickFromFavMenu(&Node(kWorld), fav_.mnuFavAction[5]);
    EXPECT_THAT(Boxes(), ElementsAre("|36|Proceed to remove World from quick link bar",
                                     "|36|Proceed to remove World from quick link bar"));
    EXPECT_EQ(bar_.buttons.size(), 2u);
    EXPECT_FALSE(bar_.HasButton(kWorld));
    EXPECT_THAT(Lines(FavFileText()),
                ::testing::Contains("\tWorld|3|3|1|3106|http://world.example/|"));

    // Without a bar the entry only refreshes.
    fav_.SetQuickLinkBar(nullptr);
    AnswerBoxes({});
    PickFromFavMenu(&Node(kScores), fav_.mnuFavAction[5]);
    EXPECT_THAT(Boxes(), IsEmpty());
    EXPECT_EQ(bar_.buttons.size(), 2u);
}

TEST_F(FavoritesWindowsTest, AddNewPlacesCategoriesFoldersAndLinks) {
    frmEditFav& dialog = fav_.EditDialog();
    auto answer = [&](const std::string& caption, const std::string& text,
                      std::vector<std::string>* shown) {
        test::ActWhenShown(dialog, [&dialog, caption, text, shown] {
            if (shown) {
                *shown = {dialog.get_title(), dialog.lblUrl.get_text()};
            }
            dialog.txtCaption.set_text(caption);
            dialog.txtUrl.set_text(text);
            dialog.cmdResult[0].clicked();
        });
    };
    std::vector<std::string> shown;
    answer("Music", "Tunes", &shown);
    PickFromFavMenu(&Node(kWeather), &fav_.mnuFavAddAction[0]);
    EXPECT_THAT(shown, ElementsAre("Add", "Description:"));
    answer("Radio", "http://radio.example/", &shown);
    // A link as current node: the new link goes beside it.
    PickFromFavMenu(&Node(kWeather), &fav_.mnuFavAddAction[2]);
    EXPECT_THAT(shown, ElementsAre("Add", "Url:"));
    answer("Clubs", "", nullptr);
    PickFromFavMenu(&Node(kSport), &fav_.mnuFavAddAction[1]);

    FavNode* music = Store().FindByCaption("Music");
    ASSERT_NE(music, nullptr);
    EXPECT_EQ(music->parent, nullptr);
    EXPECT_TRUE(music->bold);
    FavNode* radio = Store().FindByCaption("Radio");
    ASSERT_NE(radio, nullptr);
    EXPECT_EQ(radio->parent, &Node(kLocal));
    EXPECT_EQ(radio->stateImage, kStateUnchecked);
    EXPECT_EQ(Store().GetUrlFromCollection(radio->id), "http://radio.example/");
    FavNode* clubs = Store().FindByCaption("Clubs");
    ASSERT_NE(clubs, nullptr);
    // Folders come first among their siblings.
    EXPECT_EQ(Node(kSport).children.front().get(), clubs);
    EXPECT_EQ(Store().FavFileText(), FavFileText());
    ExpectTreeShowsStore();

    // Cancel adds nothing.
    test::ActWhenShown(dialog, [&] { dialog.cmdResult[1].clicked(); });
    PickFromFavMenu(&Node(kSport), &fav_.mnuFavAddAction[0]);
    EXPECT_EQ(Store().NodeCount(), 10u);
}

TEST_F(FavoritesWindowsTest, WithoutANodeTheMenuOffersOnlyANewCategory) {
    fav_.tvFav.get_selection()->unselect_all();
    PickFromFavMenu(nullptr, nullptr);
    EXPECT_EQ(shownLabels_,
              (std::vector<std::string>{
                  "Edit...URL (disabled)", "Delete...Group-Url (disabled)",
                  "Auto Start Url On/Off (disabled)", "Add to Quick Link Toolbar (disabled)",
                  "Import IE Favorites (disabled)", "Export to ... (disabled)"}));
    EXPECT_TRUE(fav_.mnuFavAddAction[0].get_sensitive());
    EXPECT_FALSE(fav_.mnuFavAddAction[1].get_sensitive());
    EXPECT_FALSE(fav_.mnuFavAddAction[2].get_sensitive());
}

// ---- Import ---------------------------------------------------------------------------

class FavoritesImportTest : public FavoritesWindowsTest {
  protected:
    void SetUp() override {
        FavoritesWindowsTest::SetUp();
        ASSERT_TRUE(SaveAdminPassword("right-password"));
        AppForms().login = &login_;
        fs::create_directories(source_ / "Sub");
        WriteFile(source_ / "My.Site.url", "[InternetShortcut]\r\nURL=http://my.example/\r\n");
        WriteFile(source_ / "Sub" / "Deep.url", "url=http://deep.example/\r\n");
        WriteFile(source_ / "notes.txt", "nothing here\r\n");
    }
    void TearDown() override {
        login_.hide();
        FavoritesWindowsTest::TearDown();
    }
    // Types the password into the login dialog once it shows, and presses Login.
    void LogIn(const std::string& password) {
        test::ActWhenShown(login_, [this, password] {
            login_.txtPassword.set_text(password);
            login_.cmdOK.clicked();
            // A wrong password keeps the dialog open; give up as a person would.
            if (login_.get_visible()) {
                login_.cmdCancel.clicked();
            }
        });
    }

    frmChangePassword change_;
    frmReg reg_{"/opt/vavivizodure/vavivizodure", (state_.Dir() / "autostart.desktop").string()};
    frmLogin login_{change_, reg_};
    fs::path source_ = state_.Dir() / "IE Links";
};

TEST_F(FavoritesImportTest, AWrongPasswordImportsNothing) {
    LogIn("wrong-password");
    winctl::QueueFolderPickerAnswer(source_.string());
    PickFromFavMenu(&Node(kSport), fav_.mnuFavAction[7]);
    EXPECT_THAT(Boxes(), ElementsAre("Login|0|Invalid Password, try again!"));
    EXPECT_THAT(winctl::ShownFolderPickers(), IsEmpty());
    EXPECT_EQ(Store().NodeCount(), 7u);
}

TEST_F(FavoritesImportTest, TheAdministratorImportsAFolderOfShortcuts) {
    LogIn("right-password");
    winctl::QueueFolderPickerAnswer(source_.string());
    // A link as current node: the import goes into its folder.
    PickFromFavMenu(&Node(kScores), fav_.mnuFavAction[7]);
    EXPECT_THAT(winctl::ShownFolderPickers(), ElementsAre("Browser for download directory:"));
    EXPECT_THAT(Boxes(), ElementsAre("IE URL Import|64|2 IE URLs Imported."));
    FavNode* folder = Node(kSport).children.front().get();
    EXPECT_EQ(folder->caption, "IE Links");
    EXPECT_EQ(fav_.SelectedNode(), folder);
    ASSERT_EQ(folder->children.size(), 2u);
    // Sub-folders first, named and described by their own name.
    EXPECT_EQ(folder->children[0]->caption, "Sub");
    EXPECT_EQ(Store().GetUrlFromCollection(folder->children[0]->id), "Sub");
    EXPECT_EQ(folder->children[1]->caption, "My");
    EXPECT_EQ(Store().GetUrlFromCollection(folder->children[1]->id), "http://my.example/");
    // The refresh wrote the file.
    EXPECT_EQ(FavFileText(), Store().FavFileText());
    ExpectTreeShowsStore();
    // Selecting the new folder opened nothing.
    EXPECT_THAT(opened_, IsEmpty());
}

TEST_F(FavoritesImportTest, ImportNeedsANodeAndACancelledPickerAddsNothing) {
    // No node: told so before any password is asked.
    auto never = test::FailIfShown(login_);
    fav_.mnuFavAction_Click(7);
    never.disconnect();
    EXPECT_THAT(Boxes(), ElementsAre("Select a folder|64|Please select a Category or Folder to "
                                     "import."));

    AnswerBoxes({});
    LogIn("right-password");
    winctl::QueueFolderPickerAnswer(std::nullopt);
    PickFromFavMenu(&Node(kSport), fav_.mnuFavAction[7]);
    EXPECT_EQ(winctl::ShownFolderPickers().size(), 1u);
    EXPECT_EQ(Store().NodeCount(), 7u);
    EXPECT_THAT(Boxes(), IsEmpty());
}

// ---- Drag and drop --------------------------------------------------------------------

TEST_F(FavoritesWindowsTest, MovingAFolderKeepsIdsAndUnchecksIt) {
    Store().SetStateImage(Node(kWeather), kStateChecked);
    std::string moveLabel;
    std::string copyLabel;
    MenuPick pick(fav_.mnuDrop, &fav_.mnuDropMove, [&] {
        moveLabel = fav_.mnuDropMove.get_label();
        copyLabel = fav_.mnuDropCopy.get_label();
    });
    FavNode* local = &Node(kLocal);
    fav_.DropNode(local, &Node(kScores));
    EXPECT_TRUE(pick.Picked());
    EXPECT_EQ(moveLabel, "Move: Local To: Scores");
    EXPECT_EQ(copyLabel, "Copy: Local To: Scores");
    // Into Sport, the link's category, after its link; the same nodes with the same ids.
    ASSERT_EQ(Node(kSport).children.size(), 2u);
    EXPECT_EQ(Node(kSport).children[1].get(), local);
    EXPECT_EQ(&Node(kLocal), local);
    EXPECT_EQ(Node(kWeather).parent, local);
    for (int id : {kLocal, kWeather, kTraffic}) {
        EXPECT_EQ(Node(id).stateImage, kStateUnchecked) << id;
    }
    EXPECT_EQ(Store().NodeCount(), 7u);
    EXPECT_EQ(fav_.SelectedNode(), &Node(kSport));
    // Refreshed: menu and file follow.
    EXPECT_NE(fav_.SubmenuFor(kLocal), nullptr);
    EXPECT_EQ(FavFileText(), Store().FavFileText());
    ExpectTreeShowsStore();
}

TEST_F(FavoritesWindowsTest, CopyingGivesNewIdsAndKeepsCheckStates) {
    Store().SetStateImage(Node(kWeather), kStateChecked);
    const int counter = Store().ItemCounter();
    MenuPick pick(fav_.mnuDrop, &fav_.mnuDropCopy);
    fav_.DropNode(&Node(kLocal), &Node(kSport));
    EXPECT_TRUE(pick.Picked());
    // The original stays.
    EXPECT_EQ(Node(kLocal).parent, &Node(kNews));
    ASSERT_EQ(Node(kSport).children.size(), 2u);
    FavNode* copy = Node(kSport).children.front().get();
    EXPECT_EQ(copy->caption, "Local");
    EXPECT_GT(copy->id, counter);
    ASSERT_EQ(copy->children.size(), 2u);
    EXPECT_EQ(copy->children[0]->caption, "Weather");
    EXPECT_EQ(copy->children[0]->stateImage, kStateChecked);
    EXPECT_EQ(Store().GetUrlFromCollection(copy->children[0]->id), "http://weather.example/");
    EXPECT_EQ(Store().NodeCount(), 10u);
    EXPECT_EQ(FavFileText(), Store().FavFileText());
    ExpectTreeShowsStore();

    // A link moved onto a link lands beside it and keeps its id.
    MenuPick move(fav_.mnuDrop, &fav_.mnuDropMove);
    fav_.DropNode(&Node(kScores), &Node(kWeather));
    EXPECT_EQ(Node(kScores).parent, &Node(kLocal));
    ExpectTreeShowsStore();
}

TEST_F(FavoritesWindowsTest, DropsThatChangeNothingShowNoMenu) {
    const std::string before = Store().FavFileText();
    const std::string file = FavFileText();
    // Should the menu show, it is closed again and the pick says so.
    MenuPick watch(fav_.mnuDrop, nullptr);
    const struct {
        int source;
        int target;  // 0: empty space
    } cases[] = {
        {kLocal, kLocal},   // on itself
        {kLocal, kNews},    // on its parent
        {kNews, kLocal},    // on its child
        {kNews, kWeather},  // inside itself
        {kWeather, 0},      // a link on empty space
        {kSport, 0},        // a category on empty space
    };
    for (const auto& c : cases) {
        fav_.DropNode(&Node(c.source), c.target ? &Node(c.target) : nullptr);
        EXPECT_EQ(Store().FavFileText(), before) << c.source << " on " << c.target;
    }
    EXPECT_FALSE(watch.Picked());
    EXPECT_EQ(FavFileText(), file);
}

TEST_F(FavoritesWindowsTest, APointerDragOfALinkAsksAndMovesIt) {
    const Spot from = SpotOf(kTraffic, nullptr);
    const Spot to = SpotOf(kSport, nullptr);
    std::string moveLabel;
    MenuPick pick(fav_.mnuDrop, &fav_.mnuDropMove,
                  [&] { moveLabel = fav_.mnuDropMove.get_label(); });
    // The drag runs outside while the window goes on handling its events; the pauses let
    // the toolkit see a press, a drag and a drop rather than one click.
    ASSERT_TRUE(test::Xdotool("mousemove " + from.Args() + " mousedown 1 sleep 0.1 mousemove " +
                              from.Args() + " mousemove_relative 0 12 sleep 0.1 mousemove " +
                              to.Args() + " sleep 0.3 mousemove " + to.Args() +
                              " sleep 0.3 mouseup 1 &"));
    ASSERT_TRUE(test::PumpUntil([&] { return Node(kTraffic).parent == &Node(kSport); }, 20000));
    EXPECT_EQ(moveLabel, "Move: Traffic To: Sport");
    // Dragging the link did not open it.
    EXPECT_THAT(opened_, IsEmpty());
    EXPECT_EQ(Node(kSport).children.back().get(), &Node(kTraffic));
    EXPECT_EQ(FavFileText(), Store().FavFileText());
    ExpectTreeShowsStore();
}

TEST_F(FavoritesWindowsTest, AFolderOnEmptySpaceBecomesACategoryUnlessCancelled) {
    const std::string before = Store().FavFileText();
    const std::size_t count = Store().NodeCount();
    std::string moveLabel;
    {
        MenuPick pick(fav_.mnuDrop, &fav_.mnuDropCancel,
                      [&] { moveLabel = fav_.mnuDropMove.get_label(); });
        fav_.DropNode(&Node(kLocal), nullptr);
        EXPECT_TRUE(pick.Picked());
    }
    EXPECT_EQ(moveLabel, "Move: Local To: Local");
    EXPECT_EQ(Store().FavFileText(), before);
    EXPECT_EQ(Store().NodeCount(), count);
    ExpectTreeShowsStore();
    {
        // Closing the menu without a pick cancels as well.
        MenuPick pick(fav_.mnuDrop, nullptr);
        fav_.DropNode(&Node(kLocal), nullptr);
    }
    EXPECT_EQ(Store().FavFileText(), before);

    MenuPick pick(fav_.mnuDrop, &fav_.mnuDropMove);
    fav_.DropNode(&Node(kLocal), nullptr);
    ASSERT_EQ(Store().TopLevel().size(), 3u);
    FavNode* category = Store().TopLevel().back().get();
    EXPECT_EQ(category->caption, "Local");
    EXPECT_TRUE(category->bold);
    EXPECT_EQ(Store().GetUrlFromCollection(category->id), "Town news");
    EXPECT_EQ(Node(kLocal).parent, category);
    ExpectTreeShowsStore();
}

}  // namespace
}  // namespace vz
