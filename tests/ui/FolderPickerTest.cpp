/*
 * Checks the folder picker dialog by driving it from inside its own modal loop through
 * DialogDriver. The fixture builds a temporary tree: plain folders, a hidden folder, a file, one
 * link that points back inside and one that points outside. It then sets rules with one root, one
 * folder that can be shown but not chosen, and one folder that is left out. The first test opens
 * the tree to a fixed depth inside the dialog, records every row and tries the OK button on two
 * rows. After the dialog returns it compares the recorded paths and also checks Cancel. The second
 * test checks the default rules and that a queued answer replaces the dialog.
 */
#include "winctl/FolderPicker.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>

#include "DialogDriver.h"
#include "ProgramState.h"
#include "TempDir.h"
#include "core/DataPaths.h"
#include "winctl/MessageBox.h"

namespace vz::winctl {
namespace {

namespace fs = std::filesystem;
using test::DialogDriver;
using test::FindNamed;
using ::testing::Contains;

constexpr const char* kTitle = "Browser for download directory:";

// Finds the picker's tree by its widget name. EXPECT rather than ASSERT is used because this
// helper returns a value, so a missing tree records a failure and the cast still runs.
GtkTreeView* Tree(GtkWidget* dialog) {
    GtkWidget* w = FindNamed(dialog, kFolderPickerTree);
    EXPECT_TRUE(w && GTK_IS_TREE_VIEW(w));
    return GTK_TREE_VIEW(w);
}

// One row as seen by the walk. The path stays empty when the model holds none, as for a child
// below the depth that was walked.
struct Row {
    std::string name;
    std::string path;
    GtkTreePath* treePath;  // owned by the caller
};

// Opens every folder of the tree, as far as depth levels down, and lists every row.
std::vector<Row> OpenEverything(GtkTreeView* view, int depth) {
    std::vector<Row> rows;
    GtkTreeModel* model = gtk_tree_view_get_model(view);
    // Recursive walk: a null parent lists the top-level rows. Column 0 holds the name and
    // kFolderPickerPathColumn holds the path. A row on a level below depth is expanded before its
    // children are read, so with depth 4 rows on levels 0 to 3 are opened and their children are
    // listed.
    std::function<void(GtkTreeIter*, int)> walk = [&](GtkTreeIter* parent, int level) {
        GtkTreeIter iter;
        for (bool ok = gtk_tree_model_iter_children(model, &iter, parent); ok;
             ok = gtk_tree_model_iter_next(model, &iter)) {
            gchar* name = nullptr;
            gchar* path = nullptr;
            // gtk_tree_model_get hands out newly allocated strings. They are copied into the Row
            // and then released with g_free.
            gtk_tree_model_get(model, &iter, 0, &name, kFolderPickerPathColumn, &path, -1);
            // The returned GtkTreePath belongs to the caller. The test frees each one after the
            // dialog has closed, because the paths are still needed to select rows.
            GtkTreePath* treePath = gtk_tree_model_get_path(model, &iter);
            rows.push_back({name ? name : "", path ? path : "", treePath});
            g_free(name);
            g_free(path);
            if (level < depth) {
                gtk_tree_view_expand_row(view, treePath, FALSE);
                // Opening replaced the row's children; the iterator is still valid (a tree
                // store keeps its iterators), its children are new.
                walk(&iter, level + 1);
            }
        }
    };
    walk(nullptr, 0);
    return rows;
}

// A root with folders, a hidden one, a file, a link inside and a link out; the
// application folder with its data folder under it; a secret folder outside.
class FolderPickerTest : public ::testing::Test {
  protected:
    // The seams are reset here and again in TearDown, so each test both starts and leaves them in
    // the reset state.
    void SetUp() override {
        ResetDialogSeams();
        for (const char* folder : {"root/a/b", "root/Downloads", "root/.hidden/deep",
                                   "root/app/data/inner", "root/app/dl", "outside/secret"}) {
            fs::create_directories(dir_ / folder);
        }
        std::ofstream(dir_ / "root" / "file.txt") << "f";
        // out-link leads to a folder outside the root, while in-link leads back to root/a.
        fs::create_directory_symlink(dir_ / "outside", dir_ / "root" / "out-link");
        fs::create_directory_symlink(dir_ / "root" / "a", dir_ / "root" / "in-link");
        // One root. root/app can be browsed but not chosen, and root/app/data is not listed at
        // all.
        rules_.roots = {(dir_ / "root").string()};
        rules_.unselectable = {(dir_ / "root" / "app").string()};
        rules_.excluded = {(dir_ / "root" / "app" / "data").string()};
    }
    void TearDown() override { ResetDialogSeams(); }

    // canonical resolves any links in the temporary folder's own path, so the results match the
    // picker's resolved paths. It throws if the path does not exist.
    std::string Real(const std::string& relative) const {
        return fs::canonical(dir_ / relative).string();
    }

    test::TempDir dir_;
    FolderPickerRules rules_;
};

TEST_F(FolderPickerTest, ItListsOnlyFoldersBelowItsRootsAndTakesNoTypedPath) {
    std::vector<Row> rows;
    bool appChoosable = true;
    bool downloadsChoosable = false;
    DialogDriver driver(kTitle, {[&](GtkWidget* dialog) {
                            EXPECT_TRUE(gtk_window_get_modal(GTK_WINDOW(dialog)));
                            // Nothing takes typed text: no entry, no search box, no file chooser.
                            EXPECT_EQ(test::CountOfType(dialog, GTK_TYPE_ENTRY), 0);
                            EXPECT_EQ(test::CountOfType(dialog, GTK_TYPE_FILE_CHOOSER_WIDGET), 0);
                            EXPECT_EQ(test::CountOfType(dialog, GTK_TYPE_PLACES_SIDEBAR), 0);
                            EXPECT_FALSE(gtk_tree_view_get_enable_search(Tree(dialog)));
                            rows = OpenEverything(Tree(dialog), 4);
                            GtkWidget* ok = FindNamed(dialog, kFolderPickerOk);
                            GtkTreeSelection* selection = gtk_tree_view_get_selection(Tree(dialog));
                            for (const Row& row : rows) {
                                // app is selected first and Downloads second. The OK button's
                                // sensitivity is read after each selection, and Downloads is the
                                // selection still in place when OK is clicked.
                                if (row.path == Real("root/app")) {
                                    gtk_tree_selection_select_path(selection, row.treePath);
                                    appChoosable = gtk_widget_get_sensitive(ok);
                                }
                            }
                            for (const Row& row : rows) {
                                if (row.path == Real("root/Downloads")) {
                                    gtk_tree_selection_select_path(selection, row.treePath);
                                    downloadsChoosable = gtk_widget_get_sensitive(ok);
                                }
                            }
                            gtk_button_clicked(GTK_BUTTON(ok));
                        }});
    // ShowFolderPicker blocks in the modal loop while the driver's callback runs, then returns the
    // chosen folder.
    EXPECT_EQ(ShowFolderPicker(nullptr, kTitle, rules_), Real("root/Downloads"));
    EXPECT_TRUE(driver.Done());

    std::set<std::string> names;
    std::set<std::string> paths;
    for (Row& row : rows) {
        gtk_tree_path_free(row.treePath);
        if (row.path.empty()) {
            continue;  // a folder below the depth walked, not opened yet
        }
        names.insert(row.name);
        paths.insert(row.path);
        EXPECT_TRUE(IsPathWithin(row.path, Real("root"))) << row.path;
    }
    // The in-link row resolves to the same path as root/a, so the set still holds six paths while
    // the names include "in-link".
    EXPECT_EQ(paths, (std::set<std::string>{Real("root"), Real("root/a"), Real("root/a/b"),
                                            Real("root/Downloads"), Real("root/app"),
                                            Real("root/app/dl")}));
    // The link inside is followed (to root/a); the link out, the hidden folder, the data
    // folder and the file are not listed.
    EXPECT_THAT(names, Contains("in-link"));
    for (const char* absent : {"out-link", ".hidden", "data", "file.txt", "secret"}) {
        EXPECT_EQ(names.count(absent), 0u) << absent;
    }
    EXPECT_FALSE(appChoosable);
    EXPECT_TRUE(downloadsChoosable);

    // A second dialog, closed with Cancel, must return no value.
    DialogDriver cancel(kTitle, {[](GtkWidget* dialog) {
                            gtk_button_clicked(GTK_BUTTON(FindNamed(dialog, kFolderPickerCancel)));
                        }});
    EXPECT_EQ(ShowFolderPicker(nullptr, kTitle, rules_), std::nullopt);
}

// ScopedProgramState supplies the folders that Paths() reports, which the default rules are
// compared against.
TEST_F(FolderPickerTest, TheKiosksRootsAreHomeTheApplicationFolderAndMedia) {
    test::ScopedProgramState state;
    const FolderPickerRules rules = DefaultFolderPickerRules();
    const std::string app = fs::canonical(Paths().appFolder).string();
    EXPECT_THAT(rules.roots, Contains(fs::canonical(g_get_home_dir()).string()));
    EXPECT_THAT(rules.roots, Contains(app));
    EXPECT_EQ(rules.unselectable, std::vector<std::string>{app});
    EXPECT_EQ(rules.excluded, std::vector<std::string>{fs::canonical(Paths().dataFolder).string()});
    // Each media folder must appear exactly once when it exists on this machine, and not at all
    // otherwise.
    for (const char* media : {"/media", "/run/media"}) {
        EXPECT_EQ(std::count(rules.roots.begin(), rules.roots.end(), media),
                  fs::is_directory(media) ? 1 : 0)
            << media;
    }
    // The seam still stands in for the picker.
    QueueFolderPickerAnswer("/srv/dl");
    // Called without rules, the picker returns the queued path unchanged and records its title.
    EXPECT_EQ(ShowFolderPicker(nullptr, kTitle), "/srv/dl");
    EXPECT_THAT(ShownFolderPickers(), ::testing::ElementsAre(kTitle));
}

}  // namespace
}  // namespace vz::winctl
