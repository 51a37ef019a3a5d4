#pragma once

#include <gdk/gdkkeysyms.h>
#include <glibmm/main.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "ProgramState.h"
#include "UiTestSupport.h"
#include "browser/AppForms.h"
#include "core/TextFiles.h"
#include "core/modMain.h"
#include "favorites/frmEditFav.h"
#include "favorites/frmFavorites.h"
#include "kiosk/Timers.h"
#include "kiosk/frmChangePassword.h"
#include "kiosk/frmLogin.h"
#include "kiosk/frmReg.h"
#include "tools/FindKeywords.h"
#include "winctl/FolderPicker.h"
#include "winctl/MessageBox.h"
#include "winctl/PopupMenu.h"
#include "winctl/WindowManagement.h"

// Xlib's macros clash with gtkmm's names, so it comes last; a file that includes this one
// includes it after every other.
#include <gdk/gdkx.h>

// The favorites window as the window tests of the favorites find it: loaded from a small
// file, shown, with a fake quick-link bar.
namespace vz::test {

// News (category) > Local (folder) > Weather, Traffic; News > World (on the quick-link bar);
// Sport (category) > Scores (checked). Ids from 3102 in file order.
inline constexpr const char* kFavFile =
    "News|2|2|1|3102||\r\n"
    "\tLocal|0|1|1|3103|Town news|\r\n"
    "\t\tWeather|3|3|1|3104|http://weather.example/|\r\n"
    "\t\tTraffic|3|3|1|3105|http://traffic.example/|\r\n"
    "\tWorld|3|3|1|3106|http://world.example/|1\r\n"
    "Sport|2|2|1|3107|Games|\r\n"
    "\tScores|3|3|2|3108|http://scores.example/|\r\n";
inline constexpr int kNews = 3102, kLocal = 3103, kWeather = 3104, kTraffic = 3105, kWorld = 3106,
                     kSport = 3107, kScores = 3108;

inline void WriteFile(const std::filesystem::path& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << bytes;
}

inline std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find("\r\n", start);
        if (end == std::string::npos) {
            end = text.size();
        }
        lines.push_back(text.substr(start, end - start));
        start = end + 2;
    }
    return lines;
}

// The main window's quick-link toolbar, as far as the favorites use it.
class FakeQuickLinks : public QuickLinkBar {
  public:
    struct Button {
        int id;
        bool container;
        std::string caption;
        bool operator==(const Button&) const = default;
    };
    bool HasButton(int id) const override {
        return std::any_of(buttons.begin(), buttons.end(),
                           [id](const Button& b) { return b.id == id; });
    }
    int ButtonCount() const override { return static_cast<int>(buttons.size()); }
    void AddLinkButton(int id, const std::string& caption) override {
        buttons.push_back({id, false, caption});
    }
    void AddContainerButton(int id, const std::string& caption) override {
        buttons.push_back({id, true, caption});
    }
    void RemoveButton(int id) override {
        buttons.erase(std::remove_if(buttons.begin(), buttons.end(),
                                     [id](const Button& b) { return b.id == id; }),
                      buttons.end());
    }
    bool QuickLinkVisible() override {
        ++visibleCalls;
        return !buttons.empty();
    }
    std::vector<Button> buttons;
    int visibleCalls = 0;
};

// Picks an entry of a pop-up menu once it is on screen, as a click on it would (null:
// closes it as Esc would); look runs first, while the menu is shown. Stops looking when it
// goes.
class MenuPick {
  public:
    MenuPick(Gtk::Menu& menu, Gtk::MenuItem* item, std::function<void()> look = {}) {
        auto state = state_;
        connection_ = Glib::signal_timeout().connect(
            [&menu, item, look, state] {
                if (!winctl::MenuShown(menu)) {
                    return true;
                }
                if (look) {
                    look();
                }
                state->picked = true;
                if (item) {
                    gtk_menu_shell_activate_item(GTK_MENU_SHELL(menu.gobj()),
                                                 GTK_WIDGET(item->gobj()), TRUE);
                } else {
                    gtk_menu_shell_deactivate(GTK_MENU_SHELL(menu.gobj()));
                }
                return false;
            },
            10);
    }
    ~MenuPick() { connection_.disconnect(); }
    MenuPick(const MenuPick&) = delete;
    MenuPick& operator=(const MenuPick&) = delete;
    bool Picked() const { return state_->picked; }

  private:
    struct State {
        bool picked = false;
    };
    std::shared_ptr<State> state_ = std::make_shared<State>();
    sigc::connection connection_;
};

// The favorites window loaded from a small file, shown, with a fake quick-link bar and
// every link it opens recorded; message boxes are answered from the queue.
class FavoritesWindowsTest : public ::testing::Test {
  protected:
    void SetUp() override {
        AnswerBoxes({});
        WriteFile(Paths().favorites, kFavFile);
        fav_.SetQuickLinkBar(&bar_);
        fav_.SetOpenLinkHandler([this](const std::string& url) { opened_.push_back(url); });
        fav_.Form_Load();
        fav_.LoadFavFromFile(Paths().favorites, nullptr);
        fav_.show();
        fav_.tvFav.expand_all();
        ASSERT_TRUE(test::PumpUntil([this] {
            auto bin = fav_.tvFav.get_bin_window();
            return fav_.get_mapped() && bin && bin->is_viewable();
        }));
        opened_.clear();
    }
    void TearDown() override {
        fav_.EditDialog().hide();
        fav_.hide();
        while (Glib::MainContext::get_default()->iteration(false)) {
        }
        winctl::ResetDialogSeams();
    }

    // Queues the answers, then OK for any box nobody expected: every box is recorded and
    // none waits for a click.
    static void AnswerBoxes(std::vector<int> answers) {
        winctl::ResetDialogSeams();
        for (int a : answers) {
            winctl::QueueMessageBoxAnswer(a);
        }
        for (int i = 0; i < 20; ++i) {
            winctl::QueueMessageBoxAnswer(mb::kIdOk);
        }
    }
    // "title|flags|text" of every box shown so far.
    static std::vector<std::string> Boxes() {
        std::vector<std::string> boxes;
        for (const auto& b : winctl::ShownMessageBoxes()) {
            boxes.push_back(b.title + "|" + std::to_string(b.flags) + "|" + b.text);
        }
        return boxes;
    }

    FavoritesStore& Store() { return fav_.Store(); }
    FavNode& Node(int id) {
        FavNode* node = Store().FindNode(id);
        EXPECT_NE(node, nullptr) << id;
        static FavNode missing;
        return node ? *node : missing;
    }
    // The file's bytes as they are.
    static std::string FavFileText() {
        std::ifstream in(Paths().favorites, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }

    // The tree shows exactly the store: same nodes, order, captions, states and weights.
    void ExpectTreeShowsStore() {
        std::function<void(const FavNodeList&, const Gtk::TreeNodeChildren&, std::string)> walk =
            [&](const FavNodeList& nodes, const Gtk::TreeNodeChildren& rows, std::string where) {
                ASSERT_EQ(rows.size(), nodes.size()) << where;
                auto row = rows.begin();
                for (const auto& node : nodes) {
                    const FavTreeColumns& c = columns_;
                    EXPECT_EQ((*row)[c.node], node.get()) << where;
                    EXPECT_EQ((*row)[c.id], node->id) << where;
                    EXPECT_EQ(Glib::ustring((*row)[c.caption]), node->caption) << where;
                    EXPECT_EQ((*row)[c.state], node->stateImage) << node->caption;
                    EXPECT_EQ((*row)[c.image], node->image) << node->caption;
                    EXPECT_EQ((*row)[c.weight] == Pango::WEIGHT_BOLD, node->bold) << node->caption;
                    walk(node->children, row->children(), where + "/" + node->caption);
                    ++row;
                }
            };
        auto model = Glib::RefPtr<Gtk::TreeStore>::cast_dynamic(fav_.tvFav.get_model());
        ASSERT_TRUE(model);
        walk(Store().TopLevel(), model->children(), "");
    }

    // Opens the context menu for the node and picks the entry, recording the labels shown.
    void PickFromFavMenu(FavNode* node, Gtk::MenuItem* item) {
        shownLabels_.clear();
        MenuPick pick(fav_.mnuFav, item, [this] {
            for (int i : {1, 2, 4, 5, 7, 8}) {
                Gtk::MenuItem* entry = fav_.mnuFavAction[static_cast<std::size_t>(i)];
                shownLabels_.push_back(entry->get_label() +
                                       (entry->get_sensitive() ? "" : " (disabled)"));
            }
            tagWhileShown_ = fav_.FavMenuTag();
        });
        fav_.ShowFavMenu(node);
        EXPECT_TRUE(pick.Picked()) << "the context menu was not shown";
        EXPECT_EQ(fav_.FavMenuTag(), "");
    }
    Gtk::CheckMenuItem& AutoStartItem() {
        return *static_cast<Gtk::CheckMenuItem*>(fav_.mnuFavAction[4]);
    }

    // Where on the tree's own window a renderer of the node's row is, once the tree has laid
    // the row out (it does so a little later): the X window and the point.
    struct Spot {
        unsigned long window = 0;
        int x = 0;
        int y = 0;
        std::string Args() const {
            return "--window " + std::to_string(window) + " " + std::to_string(x) + " " +
                   std::to_string(y);
        }
    };
    Spot SpotOf(int id, Gtk::CellRenderer* renderer) {
        Spot spot;
        Gtk::TreeIter row = fav_.RowOf(Store().FindNode(id));
        EXPECT_TRUE(row) << id;
        if (!row) {
            return spot;
        }
        const Gtk::TreeModel::Path path = fav_.tvFav.get_model()->get_path(row);
        // Only one branch stays open: the row is brought into sight as a person would.
        fav_.tvFav.expand_to_path(path);
        fav_.tvFav.scroll_to_row(path);
        Gtk::TreeViewColumn* column = fav_.tvFav.get_column(0);
        int start = 0;
        int width = 0;
        if (renderer) {
            EXPECT_TRUE(column->get_cell_position(*renderer, start, width));
        }
        EXPECT_TRUE(test::PumpUntil([&] {
            Gdk::Rectangle cell;
            fav_.tvFav.get_cell_area(path, *column, cell);
            spot.x = cell.get_x() + start + (renderer ? width / 2 : 20);
            spot.y = cell.get_y() + cell.get_height() / 2;
            Gtk::TreeModel::Path at;
            return cell.get_height() > 0 && fav_.tvFav.get_path_at_pos(spot.x, spot.y, at) &&
                   at == path;
        })) << id;
        // Relative to the tree's own window, wherever that is on the screen just then.
        spot.window = gdk_x11_window_get_xid(fav_.tvFav.get_bin_window()->gobj());
        return spot;
    }

    // Clicks the check box of the node's row with the pointer.
    void ClickCheckBox(int id) {
        const Spot spot = SpotOf(id, fav_.CheckCell());
        ASSERT_TRUE(test::Xdotool("mousemove " + spot.Args() + " click 1"));
    }

    test::ScopedProgramState state_;
    FakeQuickLinks bar_;
    std::vector<std::string> opened_;
    frmFavorites fav_;
    FavTreeColumns columns_;
    std::vector<std::string> shownLabels_;
    std::string tagWhileShown_;
};

}  // namespace vz::test
