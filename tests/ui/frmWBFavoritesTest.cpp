// The main window's side of the favorites: the quick-link band, the favorites menu's
// commands, the auto-start tabs and "Add to Favorites", with a fake browser control.

#include <glibmm/main.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>

#include "FakeBrowserControl.h"
#include "ModalDriver.h"
#include "TempDir.h"
#include "browser/AppForms.h"
#include "browser/frmWB.h"
#include "core/CRegSettings.h"
#include "core/DataPaths.h"
#include "core/TextFiles.h"
#include "core/modMain.h"
#include "favorites/frmEditFav.h"
#include "favorites/frmFavorites.h"
#include "kiosk/frmReg.h"
#include "options/OptionGlobals.h"
#include "popups/BlockCopy.h"
#include "winctl/MessageBox.h"

namespace vz {
namespace {

using test::FakeBrowserControl;

// Runs queued main-loop work without blocking until none is left, so deferred load work and error
// reports happen before assertions.
void Pump() {
    while (Glib::MainContext::get_default()->iteration(false)) {
    }
}

// Longer than the 35 characters a quick-link button shows, so its label becomes the first 35
// characters plus "...".
const std::string kLongCaption = "A caption of forty characters, exactly!";

class frmWBFavoritesTest : public ::testing::Test {
  protected:
    // The settings hive and data paths are pointed at the temp directory before any window reads
    // them. Options and the block copy are reset so no state leaks in from earlier tests.
    void SetUp() override {
        SetSettingsHiveFile(dir_ / "hklm.sqlite");
        savedPaths_ = Paths();
        EnsureDataFolder(dir_.Path());
        SetPaths(MakeDataPaths(dir_.Path()));
        Options() = OptionGlobals{};
        BlockCopy() = BlockCopyState{};
        winctl::ResetDialogSeams();
    }
    // frmWB holds the fake control and frmEditFav was built from frmFavorites, so each is
    // destroyed before what it refers to. The registry is then cleared so no pointer to a
    // destroyed window remains.
    void TearDown() override {
        wb_.reset();
        editFav_.reset();
        favorites_.reset();
        fake_.reset();
        AppForms() = AppFormsRegistry{};
        Pump();
        winctl::ResetDialogSeams();
        SetPaths(savedPaths_);
        SetSettingsHiveFile("hklm.sqlite");
    }

    // Each line ends in CRLF, written in binary so no newline translation happens.
    void WriteFavorites(const std::vector<std::string>& lines) {
        std::ofstream out(Paths().favorites, std::ios::binary);
        for (const std::string& line : lines) {
            out << line << "\r\n";
        }
    }

    // The windows as start-up loads them: the favorites first, then the main window,
    // whose load reads the favorites file.
    void Load() {
        favorites_ = std::make_unique<frmFavorites>();
        favorites_->Form_Load();
        editFav_ = std::make_unique<frmEditFav>(*favorites_);
        favorites_->SetEditDialog(editFav_.get());
        AppForms().favorites = favorites_.get();
        AppForms().editFav = editFav_.get();
        fake_ = std::make_unique<FakeBrowserControl>();
        wb_ = std::make_unique<frmWB>(*fake_, nullptr, dir_.Path());
        AppForms().wb = wb_.get();
        wb_->Form_Load();
        Pump();
    }

    // Keeps only fake-control calls that begin with "Navigate "; rfind at position 0 is a prefix
    // test.
    std::vector<std::string> Navigations() const {
        std::vector<std::string> found;
        for (const std::string& call : fake_->calls) {
            if (call.rfind("Navigate ", 0) == 0) {
                found.push_back(call);
            }
        }
        return found;
    }

    test::TempDir dir_;
    DataPaths savedPaths_;
    std::unique_ptr<FakeBrowserControl> fake_;
    std::unique_ptr<frmFavorites> favorites_;
    std::unique_ptr<frmEditFav> editFav_;
    std::unique_ptr<frmWB> wb_;
};

// Ids are given in file order from 3102, whatever number the line holds. Lines whose last field is
// 1 get quick-link buttons, and lines whose fourth field is 2 open a tab each: weather in browser
// 1, traffic in browser 2. Sport's fourth field is 1, so it gets no tab.
TEST_F(frmWBFavoritesTest, TheFileFillsTheQuickLinkBandAndTheAutoStartTabs) {
    WriteFavorites({
        "News|2|2|1|9000||1",                                             // 3102, on the band
        "\tLocal|0|1|1|9001||",                                           // 3103
        "\t\t" + kLongCaption + "|3|3|2|9002|http://weather.example/|1",  // 3104
        "\t\tTraffic|3|3|2|9003|http://traffic.example/|",                // 3105
        "\t\tSport|3|3|1|9004|http://sport.example/|",                    // 3106
    });
    Load();

    EXPECT_TRUE(wb_->BandVisible(3));
    EXPECT_TRUE(wb_->mnuToolbarStateAction[3]->get_active());
    EXPECT_EQ(wb_->QuickLinkIds(), (std::vector<int>{3102, 3104}));
    EXPECT_EQ(wb_->QuickLinkButton(3102)->get_label(), "News");
    EXPECT_EQ(wb_->QuickLinkButton(3104)->get_label(), kLongCaption.substr(0, 35) + "...");

    // One tab per checked link, in file order, the first in the first browser; no tab
    // for the start page.
    ASSERT_EQ(wb_->Tabs().Count(), 2);
    EXPECT_EQ(Navigations(), (std::vector<std::string>{"Navigate 1 http://weather.example/",
                                                       "Navigate 2 http://traffic.example/"}));
    EXPECT_EQ(wb_->Tabs().Selection(), 0);
    EXPECT_EQ(wb_->CurrentBrowserId(), 1);
}

// With no band entries, the band and its menu toggle stay off.
TEST_F(frmWBFavoritesTest, WithoutAutoStartFavoritesTheStartPageHasTheOnlyTab) {
    WriteFavorites({"News|2|2|1|0||", "\tSport|3|3|1|0|http://sport.example/|"});
    Load();
    ASSERT_EQ(wb_->Tabs().Count(), 1);
    EXPECT_TRUE(Navigations().empty());
    EXPECT_FALSE(wb_->BandVisible(3));
    EXPECT_FALSE(wb_->mnuToolbarStateAction[3]->get_active());
}

// A second tab is made current so the test can show picks navigate the current browser, not
// browser 1. News is 3102, Sport 3103 and Empty 3104.
TEST_F(frmWBFavoritesTest, PicksOpenInTheCurrentTab) {
    WriteFavorites(
        {"News|2|2|1|0||", "\tSport|3|3|1|0|http://sport.example/|1", "\tEmpty|3|3|1|0||"});
    Load();
    wb_->AddWB("http://second.example/");
    wb_->ChangeTabSelection(1);
    const BrowserId current = wb_->CurrentBrowserId();
    ASSERT_GT(current, 1);
    fake_->Clear();

    // A pick from the favorites menu, and from the quick-link button.
    wb_->OnFavoritesCommand(3103);
    g_signal_emit_by_name(wb_->QuickLinkButton(3103)->gobj(), "clicked");
    const std::string expected = "Navigate " + std::to_string(current) + " http://sport.example/";
    EXPECT_EQ(Navigations(), (std::vector<std::string>{expected, expected}));

    // Not picks: a link without an address, a container, the separator, and the ids
    // beyond the item counter or before the first favorite.
    fake_->Clear();
    // None of these ids may navigate: an empty address, a container, and ids below the first
    // favorite or above the item counter.
    const int counter = favorites_->Store().ItemCounter();
    for (int id : {3104, 3102, 3100, 3101 - 1, counter + 1}) {
        wb_->OnFavoritesCommand(id);
    }
    EXPECT_TRUE(Navigations().empty());
}

// Adding the first button shows the band and checks its menu toggle, and removing the last hides
// both. A refresh then writes Sport with id 3103 and band flag 1.
TEST_F(frmWBFavoritesTest, TheBandShowsItselfWithItsFirstButtonAndHidesWithItsLast) {
    WriteFavorites({"News|2|2|1|0||", "\tSport|3|3|1|0|http://sport.example/|"});
    Load();
    ASSERT_FALSE(wb_->BandVisible(3));
    wb_->AddLinkButton(3103, "Sport");
    EXPECT_TRUE(wb_->QuickLinkVisible());
    EXPECT_TRUE(wb_->BandVisible(3));
    EXPECT_TRUE(wb_->mnuToolbarStateAction[3]->get_active());
    wb_->RemoveButton(3103);
    EXPECT_FALSE(wb_->QuickLinkVisible());
    EXPECT_FALSE(wb_->BandVisible(3));
    EXPECT_FALSE(wb_->mnuToolbarStateAction[3]->get_active());
    // The refresh writes what the band holds.
    wb_->AddLinkButton(3103, "Sport");
    favorites_->Store().ReloadTopLevelFavMenu();
    EXPECT_NE(ReadTextFile(Paths().favorites).find("\tSport|3|3|1|3103|http://sport.example/|1"),
              std::string::npos);
}

// The dialog is answered when it appears. The saved link's caption must contain no '|' or '\', and
// its '|' in the address is stored as %7C. The refresh writes the file at once, and picking the
// new id navigates browser 1 to the encoded address.
TEST_F(frmWBFavoritesTest, AddToFavoritesStoresTheCurrentPage) {
    WriteFavorites({"Saved|2|2|1|0||"});
    Load();
    fake_->browsers[1].url = "http://pipe.example/a|b";
    fake_->browsers[1].title = "A|B\\C";
    test::ActWhenShown(*editFav_, [this] {
        EXPECT_EQ(editFav_->get_title(), "Add to Favorites");
        EXPECT_EQ(editFav_->txtUrl.get_text(), "http://pipe.example/a|b");
        editFav_->cmdResult[0].clicked();
    });
    wb_->OnFavoritesCommand(kFavMenuAddId);

    FavNode* saved = favorites_->Store().FindNode(3102);
    ASSERT_NE(saved, nullptr);
    ASSERT_EQ(saved->children.size(), 1u);
    const FavNode& link = *saved->children.front();
    EXPECT_EQ(link.caption.find_first_of("|\\"), std::string::npos) << link.caption;
    EXPECT_EQ(favorites_->Store().GetUrlFromCollection(link.id), "http://pipe.example/a%7Cb");
    // The refresh wrote the file at once, and the menu offers the new favorite.
    EXPECT_NE(ReadTextFile(Paths().favorites).find("http://pipe.example/a%7Cb"), std::string::npos);
    fake_->Clear();
    wb_->OnFavoritesCommand(link.id);
    EXPECT_EQ(Navigations(), (std::vector<std::string>{"Navigate 1 http://pipe.example/a%7Cb"}));
}

// The configurations editor's Command2 also shows the favorites window, owned by that editor.
TEST_F(frmWBFavoritesTest, OpenFavoritesAndTheConfigurationsEditorShowTheFavoritesWindow) {
    Load();
    ASSERT_FALSE(favorites_->get_visible());
    wb_->OnFavoritesCommand(kFavMenuOpenId);
    EXPECT_TRUE(favorites_->get_visible());
    favorites_->hide();

    frmReg reg("/usr/bin/vavivizodure", (dir_ / "autostart.desktop").string());
    reg.Command2.clicked();
    EXPECT_TRUE(favorites_->get_visible());
    EXPECT_EQ(favorites_->get_transient_for(), &reg);
    favorites_->hide();
}

// The second field "x" fails to parse, so loading stops there and "Later" starts no tab. The error
// report waits until the main loop runs, so start-up never blocks on it.
TEST_F(frmWBFavoritesTest, ADamagedFileIsReportedOnceTheKioskRuns) {
    WriteFavorites({"News|2|2|1|0||", "\tBroken|x|3|1|0||", "\tLater|3|3|2|0|http://later/|"});
    std::vector<std::string> logged;
    SetMessageBoxHandler([&logged](const std::string& text, int, const std::string&) {
        logged.push_back(text);
        return 1;
    });
    favorites_ = std::make_unique<frmFavorites>();
    favorites_->Form_Load();
    AppForms().favorites = favorites_.get();
    fake_ = std::make_unique<FakeBrowserControl>();
    wb_ = std::make_unique<frmWB>(*fake_, nullptr, dir_.Path());
    wb_->Form_Load();
    // Nothing waits for an answer while the kiosk starts; the unread line starts no tab.
    EXPECT_TRUE(logged.empty());
    EXPECT_EQ(wb_->Tabs().Count(), 1);
    Pump();
    SetMessageBoxHandler(nullptr);
    EXPECT_EQ(logged, (std::vector<std::string>{
                          "Error 13 (Type mismatch) in procedure LoadFavFromFile of Form "
                          "frmFavorites"}));
}

// Form_Unload writes the favorite added after load, with id 3104, to the file.
TEST_F(frmWBFavoritesTest, TheProgramsEndSavesTheFavorites) {
    WriteFavorites({"News|2|2|1|0||", "\tSport|3|3|1|0|http://sport.example/|"});
    Load();
    favorites_->Store().AddFavFav(favorites_->Store().FindNode(3102), "Late", "http://late/");
    wb_->Form_Unload();
    EXPECT_NE(ReadTextFile(Paths().favorites).find("\tLate|3|3|0|3104|http://late/|"),
              std::string::npos)
        << ReadTextFile(Paths().favorites);
}

}  // namespace
}  // namespace vz
