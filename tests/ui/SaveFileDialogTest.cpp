/*
 * Tests ShowSaveFileDialog, the kiosk's own save dialog, which lists the regular files of one
 * folder beside a single name box. It returns the full chosen path, or nothing on Cancel.
 * DialogDriver runs scripted steps on each dialog once it appears, and each step acts on widgets
 * found by name. Queued message-box answers stand in for replies to the replace question and the
 * warnings. The last test uses queued save-dialog answers instead of a live dialog, each one
 * standing for one press of Save.
 */
#include "winctl/SaveFileDialog.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <gtkmm/window.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "DialogDriver.h"
#include "TempDir.h"
#include "core/modMain.h"
#include "winctl/MessageBox.h"

namespace vz::winctl {
namespace {

namespace fs = std::filesystem;
using test::DialogDriver;
using test::FindNamed;
using ::testing::ElementsAre;

constexpr const char* kTitle = "Save Web Page";

GtkEntry* NameBox(GtkWidget* dialog) {
    // Looks the widget up by name and fails the test if it is absent or not an entry.
    GtkWidget* w = FindNamed(dialog, kSaveDialogNameBox);
    EXPECT_TRUE(w && GTK_IS_ENTRY(w));
    return GTK_ENTRY(w);
}

GtkButton* Button(GtkWidget* dialog, const char* name) {
    GtkWidget* w = FindNamed(dialog, name);
    EXPECT_TRUE(w && GTK_IS_BUTTON(w)) << name;
    return GTK_BUTTON(w);
}

GtkTreeView* FileList(GtkWidget* dialog) {
    GtkWidget* w = FindNamed(dialog, kSaveDialogFileList);
    EXPECT_TRUE(w && GTK_IS_TREE_VIEW(w));
    return GTK_TREE_VIEW(w);
}

// Reads column 0 of each row of the file list in order; a null name is kept as an empty string, so
// positions stay aligned, and each copy is freed.
std::vector<std::string> ListedNames(GtkWidget* dialog) {
    std::vector<std::string> names;
    GtkTreeModel* model = gtk_tree_view_get_model(FileList(dialog));
    GtkTreeIter iter;
    for (bool ok = gtk_tree_model_get_iter_first(model, &iter); ok;
         ok = gtk_tree_model_iter_next(model, &iter)) {
        gchar* name = nullptr;
        gtk_tree_model_get(model, &iter, 0, &name, -1);
        names.push_back(name ? name : "");
        g_free(name);
    }
    return names;
}

void Type(GtkWidget* dialog, const std::string& text) {
    // Replaces the name box's whole text, as typing over it would.
    gtk_entry_set_text(NameBox(dialog), text.c_str());
}

void PressSave(GtkWidget* dialog) {
    gtk_button_clicked(Button(dialog, kSaveDialogSaveButton));
}

// The download folder of a test: two files, a hidden one, a subfolder and a link to a file
// outside.
class SaveFileDialogTest : public ::testing::Test {
  protected:
    // Builds the download folder: a.txt and b.mht as ordinary files, a hidden file, a subfolder,
    // and link.txt pointing at a settings file in the parent directory.
    void SetUp() override {
        // Clears the queues and records left by an earlier test.
        ResetDialogSeams();
        fs::create_directory(folder_);
        std::ofstream(folder_ / "b.mht") << "page b";
        std::ofstream(folder_ / "a.txt") << "text a";
        std::ofstream(folder_ / ".hidden") << "h";
        fs::create_directory(folder_ / "sub");
        std::ofstream(dir_ / "hklm.sqlite") << "settings";
        fs::create_symlink(dir_ / "hklm.sqlite", folder_ / "link.txt");
        // The owner is shown, and the dialog is expected to be transient for it.
        owner_.show();
    }
    void TearDown() override { ResetDialogSeams(); }

    std::optional<std::string> Show(const std::string& suggested = "My page.mht") {
        return ShowSaveFileDialog(&owner_, kTitle, folder_.string(), suggested, ".mht");
    }
    std::string In(const std::string& name) const { return (folder_ / name).string(); }

    test::TempDir dir_;
    // Relies on dir_ being declared first, since members are initialized in declaration order.
    const fs::path folder_ = dir_ / "downloads";
    Gtk::Window owner_;
};

TEST_F(SaveFileDialogTest, ANameBoxOverTheFilesOfOneFolder) {
    std::vector<std::string> listed;
    std::string suggested;
    DialogDriver driver(
        kTitle, {[&](GtkWidget* dialog) {
            // Modal above its owner, which it gets without a window manager.
            EXPECT_TRUE(gtk_window_get_modal(GTK_WINDOW(dialog)));
            EXPECT_EQ(gtk_window_get_transient_for(GTK_WINDOW(dialog)), owner_.gobj());
            // One text box, no file chooser, no other places.
            EXPECT_EQ(test::CountOfType(dialog, GTK_TYPE_ENTRY), 1);
            EXPECT_EQ(test::CountOfType(dialog, GTK_TYPE_FILE_CHOOSER_WIDGET), 0);
            EXPECT_EQ(test::CountOfType(dialog, GTK_TYPE_PLACES_SIDEBAR), 0);
            EXPECT_FALSE(gtk_tree_view_get_enable_search(FileList(dialog)));
            listed = ListedNames(dialog);
            suggested = gtk_entry_get_text(NameBox(dialog));
            // Clicking a file puts its name in the box.
            GtkTreePath* second = gtk_tree_path_new_from_indices(1, -1);
            gtk_tree_selection_select_path(gtk_tree_view_get_selection(FileList(dialog)), second);
            gtk_tree_path_free(second);
            EXPECT_STREQ(gtk_entry_get_text(NameBox(dialog)), "b.mht");
            // "../notes" becomes _notes.mht: the path parts are flattened and the default
            // extension is added.
            Type(dialog, "../notes");
            PressSave(dialog);
        }});
    EXPECT_EQ(Show(), In("_notes.mht"));
    EXPECT_TRUE(driver.Done());
    // Regular files only: no hidden file, no folder, no link.
    EXPECT_THAT(listed, ElementsAre("a.txt", "b.mht"));
    EXPECT_EQ(suggested, "My page.mht");
    EXPECT_TRUE(ShownMessageBoxes().empty());
}

TEST_F(SaveFileDialogTest, AnExistingFileIsReplacedOnlyAfterYes) {
    // No keeps the dialog open for another name.
    QueueMessageBoxAnswer(mb::kIdNo);
    // b.mht exists, so a replace question appears; the queued No keeps the dialog open for the
    // second step.
    DialogDriver no(kTitle, {[](GtkWidget* d) {
                                 Type(d, "b");  // the default extension makes it b.mht
                                 PressSave(d);
                             },
                             [](GtkWidget* d) {
                                 Type(d, "c");
                                 PressSave(d);
                             }});
    EXPECT_EQ(Show(), In("c.mht"));
    ASSERT_EQ(ShownMessageBoxes().size(), 1u);
    EXPECT_EQ(ShownMessageBoxes()[0].text, ReplaceFileQuestion("b.mht"));
    EXPECT_EQ(ShownMessageBoxes()[0].text,
              "A file named \"b.mht\" already exists. Do you want to replace it?");
    EXPECT_EQ(ShownMessageBoxes()[0].flags, mb::kYesNo | mb::kIconExclamation);
    EXPECT_EQ(ShownMessageBoxes()[0].title, kTitle);

    // Yes returns the existing path unchanged; a name that already has an extension gets no .mht.
    QueueMessageBoxAnswer(mb::kIdYes);
    DialogDriver yes(kTitle, {[](GtkWidget* d) {
                         Type(d, "a.txt");
                         PressSave(d);
                     }});
    EXPECT_EQ(Show(), In("a.txt"));
    EXPECT_EQ(ShownMessageBoxes().size(), 2u);

    // A link never is: it is neither listed nor replaced.
    QueueMessageBoxAnswer(mb::kIdOk);
    // A link's name brings an OK-only warning and the dialog stays open, so the second step
    // cancels.
    DialogDriver link(
        kTitle, {[](GtkWidget* d) {
                     Type(d, "link.txt");
                     PressSave(d);
                 },
                 [](GtkWidget* d) { gtk_button_clicked(Button(d, kSaveDialogCancelButton)); }});
    EXPECT_EQ(Show(), std::nullopt);
    ASSERT_EQ(ShownMessageBoxes().size(), 3u);
    EXPECT_EQ(ShownMessageBoxes()[2].flags, mb::kOk | mb::kIconExclamation);
    // The dialog only names the file; nothing was written.
    std::ifstream settings(dir_ / "hklm.sqlite");
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(settings), {}), "settings");
}

TEST_F(SaveFileDialogTest, HostileNamesEndInsideTheFolder) {
    struct Case {
        std::string typed;
        std::optional<std::string> saved;  // nothing: refused, the dialog stays open
    } cases[] = {
        {"../../hklm.sqlite", "_._hklm.sqlite"},
        {".bashrc", "bashrc.mht"},
        {"a/b", "a_b.mht"},
        {"/etc/passwd", "_etc_passwd.mht"},
        {"..\\..\\boot.ini", "_._boot.ini"},
        {std::string("evil\x01name\x1b\n.txt"), "evilname.txt"},
        {std::string(300, 'n'), std::string(251, 'n') + ".mht"},
        {"..", std::nullopt},
        {"   ", std::nullopt},
        {std::string("\x01\x02"), std::nullopt},
    };
    // The Save button's sensitivity after typing must match whether the name is accepted; a
    // refused name leaves the dialog open, so a Cancel step is added.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        bool saveOffered = false;
        std::vector<DialogDriver::Step> steps = {[&](GtkWidget* d) {
            Type(d, c.typed);
            saveOffered = gtk_widget_get_sensitive(GTK_WIDGET(Button(d, kSaveDialogSaveButton)));
            PressSave(d);
        }};
        if (!c.saved) {
            steps.push_back(
                [](GtkWidget* d) { gtk_button_clicked(Button(d, kSaveDialogCancelButton)); });
        }
        DialogDriver driver(kTitle, steps);
        const std::optional<std::string> path = Show("");
        EXPECT_TRUE(driver.Done());
        EXPECT_EQ(saveOffered, c.saved.has_value());
        if (!c.saved) {
            EXPECT_EQ(path, std::nullopt);
            continue;
        }
        ASSERT_TRUE(path);
        // For example, 300 n's are cut to 251, so with .mht the name is 255 characters, the limit
        // checked below; .bashrc loses its leading dot and gains .mht.
        EXPECT_EQ(*path, In(*c.saved));
        EXPECT_EQ(fs::path(*path).parent_path(), folder_);
        EXPECT_LE(fs::path(*path).filename().string().size(), 255u);
    }
    // Not one of these names reached an existing file or a warning.
    EXPECT_TRUE(ShownMessageBoxes().empty());
}

TEST_F(SaveFileDialogTest, QueuedAnswersStandForPressesOfSave) {
    // A refused name and a No to replacing each take the next answer, as the open dialog
    // would wait for the next press.
    QueueSaveFileDialogAnswer("b");
    QueueMessageBoxAnswer(mb::kIdNo);
    QueueSaveFileDialogAnswer("..");
    QueueSaveFileDialogAnswer("../c");
    EXPECT_EQ(Show("Suggested.mht"), In("_c.mht"));
    // The three answers count as presses in one dialog, so only one dialog is recorded.
    ASSERT_EQ(ShownSaveFileDialogs().size(), 1u);
    EXPECT_EQ(ShownSaveFileDialogs()[0].title, kTitle);
    EXPECT_EQ(ShownSaveFileDialogs()[0].folder, folder_.string());
    EXPECT_EQ(ShownSaveFileDialogs()[0].suggestedName, "Suggested.mht");
    EXPECT_EQ(ShownSaveFileDialogs()[0].defaultExtension, ".mht");
    ASSERT_EQ(ShownMessageBoxes().size(), 1u);
    EXPECT_EQ(ShownMessageBoxes()[0].text, ReplaceFileQuestion("b.mht"));

    QueueSaveFileDialogAnswer(std::nullopt);
    EXPECT_EQ(Show(), std::nullopt);
    // An answer queue that runs dry while the dialog would stay open is a Cancel.
    QueueSaveFileDialogAnswer("..");
    EXPECT_EQ(Show(), std::nullopt);
    // Three dialogs are recorded: the first Show, the cancelled one and the one whose queue ran
    // dry.
    EXPECT_EQ(ShownSaveFileDialogs().size(), 3u);
    ResetDialogSeams();
    EXPECT_TRUE(ShownSaveFileDialogs().empty());
}

}  // namespace
}  // namespace vz::winctl
