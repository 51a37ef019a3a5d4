/*
 * Drives the favorites add/edit dialog with real X key input and GTK events, then checks what it
 * shows and what it stores. Each round arms test::ActWhenShown with a callback, resets the dialog
 * with ResetfrmEditFav, and optionally builds the folder tree with DisplayAddToFavDialog. It then
 * calls ShowModal, which blocks until the callback clicks a result button or sends a key, so the
 * checks come after ShowModal returns. The fixture reads the folder tree back as text lines so
 * whole trees compare in one ElementsAre. ShownHeight measures the tree-less size that the taller
 * tree layout is compared with.
 */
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

using namespace test;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

// ---- The add/edit dialog --------------------------------------------------------------

class EditFavTest : public FavoritesWindowsTest {
  protected:
    // Every test reuses this one dialog across several shows, which is why each round resets it
    // before showing it again.
    frmEditFav& Dialog() { return fav_.EditDialog(); }
    // The dialog's folder tree as "caption(id)" lines, indented by depth, bold marked "*",
    // the selected row marked ">".
    std::vector<std::string> FolderRows() {
        std::vector<std::string> rows;
        // With no tree built, the result is an empty list rather than a null dereference.
        Gtk::TreeView* tree = Dialog().FolderTree();
        if (!tree) {
            return rows;
        }
        const FavTreeColumns& c = Dialog().FolderColumns();
        // A std::function is used because a lambda cannot call itself by its own name. For
        // example, News (id 3102) selected and bold, with the child Local (id 3103), gives
        // ">News*(3102)" then "  Local(3103)".
        std::function<void(const Gtk::TreeNodeChildren&, std::string)> walk =
            [&](const Gtk::TreeNodeChildren& children, std::string indent) {
                for (const auto& row : children) {
                    const bool selected = tree->get_selection()->is_selected(row);
                    rows.push_back(indent + (selected ? ">" : "") +
                                   std::string(Glib::ustring(row[c.caption])) +
                                   (row[c.weight] == Pango::WEIGHT_BOLD ? "*" : "") + "(" +
                                   std::to_string(int(row[c.id])) + ")");
                    // The walk is depth first, so each child line follows its parent directly with
                    // two more spaces of indent.
                    walk(row.children(), indent + "  ");
                }
            };
        walk(tree->get_model()->children(), "");
        return rows;
    }
    // Shows the dialog as for an edit and waits until it has its size.
    int ShownHeight() {
        int height = 0;
        test::ActWhenShown(Dialog(), [&] {
            // A window with an allocated height above 1 is taken as laid out, so the height read
            // below is the real size.
            test::PumpUntil(
                [&] { return Dialog().get_window() && Dialog().get_allocated_height() > 1; });
            height = Dialog().get_window()->get_height();
            Dialog().cmdResult[1].clicked();
        });
        // No DisplayAddToFavDialog call here, so this is the plain size without the folder tree.
        Dialog().ResetfrmEditFav("a", "b", "Url:", "Edit");
        Dialog().ShowModal(&fav_);
        return height;
    }
};

TEST_F(EditFavTest, TypedBarsAndBackslashesAreDiscarded) {
    std::string caption;
    std::string url;
    test::ActWhenShown(Dialog(), [&] {
        Dialog().txtCaption.grab_focus();
        // The bar and the backslash are real key presses, so this checks the dialog's own key
        // filtering. Pasted text would not go through that filter.
        test::Xdotool("type --delay 20 'a|b\\c'");
        // Keys arrive in order: once the last one is in, so is every one before it.
        EXPECT_TRUE(test::PumpUntil(
            [&] { return Dialog().txtCaption.get_text().find('c') != Glib::ustring::npos; }));
        Dialog().txtUrl.grab_focus();
        test::Xdotool("type --delay 20 'x\\y|z'");
        EXPECT_TRUE(test::PumpUntil(
            [&] { return Dialog().txtUrl.get_text().find('z') != Glib::ustring::npos; }));
        // Both texts are read inside the callback, before the Cancel click closes the dialog.
        caption = Dialog().txtCaption.get_text();
        url = Dialog().txtUrl.get_text();
        Dialog().cmdResult[1].clicked();
    });
    Dialog().ResetfrmEditFav("", "", "Url:", "Add");
    Dialog().ShowModal(&fav_);
    EXPECT_EQ(caption, "abc");
    EXPECT_EQ(url, "xyz");
}

// Rows with tag "y" must behave as OK and choose the preselected News folder. Rows with an empty
// tag must behave as Cancel and leave folder 0.
TEST_F(EditFavTest, EnterIsOkAndEscAndTheCloseBoxCancel) {
    const struct {
        const char* how;
        std::function<void(frmEditFav&)> act;
        std::string tag;
    } cases[] = {
        {"Enter in the caption box",
         [](frmEditFav& d) {
             d.txtCaption.grab_focus();
             test::Xdotool("key Return");
         },
         "y"},
        {"Enter in the folder tree",
         [](frmEditFav& d) {
             d.FolderTree()->grab_focus();
             test::Xdotool("key Return");
         },
         "y"},
        {"Esc", [](frmEditFav&) { test::Xdotool("key Escape"); }, ""},
        {"the close box",
         [](frmEditFav& d) {
             // A hand-built delete event, zero-initialised, does what a window manager's close box
             // sends, without needing a window manager.
             GdkEventAny event{};
             event.type = GDK_DELETE;
             d.event(reinterpret_cast<GdkEvent*>(&event));
         },
         ""},
    };
    for (const auto& c : cases) {
        test::ActWhenShown(Dialog(), [&] {
            // Xdotool keys go to the focused window, so the keys are only sent once the dialog
            // holds input focus.
            EXPECT_TRUE(test::PumpUntil([&] { return winctl::HasInputFocus(Dialog()); }));
            c.act(Dialog());
        });
        Dialog().ResetfrmEditFav("Title", "http://x.example/", "Url:", "Add to Favorites");
        Dialog().DisplayAddToFavDialog();
        Dialog().ShowModal(&fav_);
        EXPECT_EQ(Dialog().Tag(), c.tag) << c.how;
        EXPECT_EQ(Dialog().SelectedFolderId(), c.tag.empty() ? 0 : kNews) << c.how;
        // Drops the tree so the next round starts from the tree-less dialog.
        Dialog().ResetMeHeight();
    }
}

TEST_F(EditFavTest, TheFolderTreeShowsOnlyContainersWithCategoriesBold) {
    EXPECT_FALSE(Dialog().FolderTreeExists());
    EXPECT_TRUE(Dialog().DisplayAddToFavDialog());
    EXPECT_TRUE(Dialog().FolderTreeExists());
    // Only containers appear: top-level categories are bold, the nested Local is not, and the
    // first row starts selected.
    EXPECT_THAT(FolderRows(), ElementsAre(">News*(3102)", "  Local(3103)", "Sport*(3107)"));
    Dialog().ResetMeHeight();
    EXPECT_FALSE(Dialog().FolderTreeExists());

    // Without favorites the tree is empty and nothing is selected.
    Store().Clear();
    // An empty store builds no rows and the call reports false.
    EXPECT_FALSE(Dialog().DisplayAddToFavDialog());
    EXPECT_THAT(FolderRows(), IsEmpty());
    Dialog().ResetMeHeight();
}

TEST_F(EditFavTest, NewCategoryAndFolderGoToTheStoreAndTheTree) {
    std::vector<std::string> secondShown;
    test::ActWhenShown(Dialog(), [&] {
        // The second dialog makes the category; the first stays open meanwhile.
        test::DialogDriver second(
            "Add", {[&](GtkWidget*) {
                // The nested dialog is found by scanning the top-level windows for a visible
                // frmEditFav other than the outer one. Exactly one must match.
                std::vector<frmEditFav*> found;
                GList* all = gtk_window_list_toplevels();
                for (GList* l = all; l; l = l->next) {
                    auto* w = dynamic_cast<frmEditFav*>(Glib::wrap(GTK_WINDOW(l->data)));
                    if (w && w != &Dialog() && w->get_visible()) {
                        found.push_back(w);
                    }
                }
                // gtk_window_list_toplevels hands back a list the caller frees, but not the
                // windows in it.
                g_list_free(all);
                ASSERT_EQ(found.size(), 1u);
                // Captured before typing, to check how the nested dialog first appears: a
                // "Description:" label and an empty caption.
                secondShown = {found[0]->lblUrl.get_text(), found[0]->txtCaption.get_text()};
                found[0]->txtCaption.set_text("Travel");
                found[0]->txtUrl.set_text("Trips");
                found[0]->cmdResult[0].clicked();
            }});
        // cmdNew[0] opens the category dialog while the outer one stays modal. DialogDriver's
        // handler fills it in and presses OK.
        Dialog().cmdNew[0].clicked();
        EXPECT_TRUE(second.Done());
        EXPECT_TRUE(Dialog().get_visible());
        Dialog().cmdResult[0].clicked();
    });
    Dialog().ResetfrmEditFav("Page", "http://page.example/", "Url:", "Add to Favorites");
    Dialog().DisplayAddToFavDialog();
    Dialog().ShowModal(&fav_);
    EXPECT_THAT(secondShown, ElementsAre("Description:", ""));

    // A new category is appended at the end of the top level, and its id equals the store's item
    // counter.
    FavNode* travel = Store().TopLevel().back().get();
    EXPECT_EQ(travel->caption, "Travel");
    EXPECT_EQ(Store().GetUrlFromCollection(travel->id), "Trips");
    EXPECT_EQ(travel->id, Store().ItemCounter());
    const std::string travelRow = ">Travel*(" + std::to_string(travel->id) + ")";
    EXPECT_THAT(FolderRows(),
                ElementsAre("News*(3102)", "  Local(3103)", "Sport*(3107)", travelRow));
    // Ok with the new category selected: it is the chosen folder.
    EXPECT_EQ(Dialog().SelectedFolderId(), travel->id);
    // Saved at once by the refresh.
    EXPECT_EQ(FavFileText(), Store().FavFileText());

    // A new folder goes first under the selected node.
    test::ActWhenShown(Dialog(), [&] {
        test::DialogDriver second("Add", {[&](GtkWidget* w) {
                                      auto* d =
                                          dynamic_cast<frmEditFav*>(Glib::wrap(GTK_WINDOW(w)));
                                      ASSERT_NE(d, nullptr);
                                      d->txtCaption.set_text("Rail");
                                      d->cmdResult[0].clicked();
                                  }});
        // Row 1 of the top level is Sport, because Local sits under News rather than at the top
        // level.
        Dialog().FolderTree()->get_selection()->select(
            Dialog().FolderTree()->get_model()->children()[1]);
        Dialog().cmdNew[1].clicked();
        // The outer dialog is cancelled, yet the folder made through cmdNew[1] must already be in
        // the store.
        Dialog().cmdResult[1].clicked();
    });
    Dialog().ResetMeHeight();
    Dialog().ResetfrmEditFav("Page", "http://page.example/", "Url:", "Add to Favorites");
    Dialog().DisplayAddToFavDialog();
    Dialog().ShowModal(&fav_);
    FavNode* rail = Node(kSport).children.front().get();
    EXPECT_EQ(rail->caption, "Rail");
    EXPECT_EQ(rail->image, kImgFolderClosed);
    EXPECT_THAT(FolderRows(),
                ElementsAre("News*(3102)", "  Local(3103)", "Sport*(3107)",
                            "  >Rail(" + std::to_string(rail->id) + ")", travelRow.substr(1)));
    Dialog().ResetMeHeight();
    ExpectTreeShowsStore();
}

TEST_F(EditFavTest, AddingAPageStoresACleanCaptionAndLeavesTheNormalHeight) {
    const int normal = ShownHeight();
    ASSERT_GT(normal, 1);
    int withTree = 0;
    // Two rounds check that repeated adds still go to Sport and leave no tree behind.
    for (int use = 0; use < 2; ++use) {
        test::ActWhenShown(Dialog(), [&] {
            // The dialog counts as showing its tree once it grows past the plain height.
            test::PumpUntil([&] { return Dialog().get_allocated_height() > normal; });
            withTree = Dialog().get_window()->get_height();
            // The second category, Sport, receives the link.
            Dialog().FolderTree()->get_selection()->select(
                Dialog().FolderTree()->get_model()->children()[1]);
            Dialog().cmdResult[0].clicked();
        });
        const std::string url = "http://shop.example/a?b=1&c=" + std::to_string(use);
        // The caption with a bar and a backslash goes through the dialog. The stored caption must
        // hold neither character.
        EXPECT_TRUE(AddPageToFavorites(Dialog(), fav_, fav_, "A|B\\C", url, "Add to Favorites"));
        // The tree layout must add at least 280 pixels over the plain height.
        EXPECT_GE(withTree, normal + 280) << use;
        EXPECT_FALSE(Dialog().FolderTreeExists());
        FavNode* added = Node(kSport).children.back().get();
        EXPECT_EQ(added->image, kImgLink);
        EXPECT_EQ(added->caption.find_first_of("|\\"), std::string::npos) << added->caption;
        EXPECT_EQ(Store().GetUrlFromCollection(added->id), url);
    }
    EXPECT_EQ(Dialog().get_title(), "Add to Favorites");
    EXPECT_EQ(FavFileText(), Store().FavFileText());
    ExpectTreeShowsStore();
    // After the adds, a plain show must come back to exactly the height measured at the start.
    EXPECT_EQ(ShownHeight(), normal);

    // Cancel adds nothing, and the height comes back all the same.
    test::ActWhenShown(Dialog(), [&] { Dialog().cmdResult[1].clicked(); });
    EXPECT_FALSE(AddPageToFavorites(Dialog(), fav_, fav_, "Page", "http://p.example/", "Add"));
    // Sport still holds the same number of children as after the two adds above.
    EXPECT_EQ(Node(kSport).children.size(), 3u);
    EXPECT_EQ(ShownHeight(), normal);
}

}  // namespace
}  // namespace vz
