// The main window's side of the favorites: the favorites menu's commands, the quick-link
// band, "Add to Favorites", and the tabs the auto-start favorites open at start-up.

#include <gtkmm/image.h>

#include <algorithm>

#include "browser/AppForms.h"
#include "browser/MainWindowTexts.h"
#include "browser/frmWB.h"
#include "core/DataPaths.h"
#include "core/modMain.h"
#include "favorites/frmEditFav.h"
#include "favorites/frmFavorites.h"

namespace vz {

namespace {
constexpr const char* kForm = "frmWB";
constexpr std::size_t kQuickLinkBand = 3;
// The "Quick Links Toolbar" item of the "Toolbars" menu.
constexpr std::size_t kQuickLinkMenuItem = 3;
// The tab-bar icons: a link button shows the browser picture, a container the favorite one.
constexpr int kLinkIcon = 1;
constexpr int kFolderIcon = 2;
}  // namespace

void frmWB::LoadFavorites() {
    frmFavorites* favorites = AppForms().favorites;
    if (!favorites) {
        return;
    }
    favorites->SetQuickLinkBar(this);
    favorites->SetMenuCommandHandler([this](int id) { OnFavoritesCommand(id); });
    favorites->SetOpenLinkHandler([this](const std::string& url) { OpenFavoriteUrl(url); });
    favorites->LoadFavFromFile(Paths().favorites, this);
}

bool frmWB::OpenAutoStartTabs() {
    frmFavorites* favorites = AppForms().favorites;
    if (!favorites || currentBrowserId_ <= 0) {
        return false;
    }
    // A copy: opening a tab may run the window's events, and they may reach the store.
    const std::vector<std::string> urls = favorites->Store().AutoStartUrls();
    if (urls.empty()) {
        return false;
    }
    // The first browser exists already; it takes the first address, so that every
    // auto-start favorite has a tab and no browser is left without one. Each address goes
    // through the control's navigation, where the navigation policy judges it like any
    // other: a refused one shows the kiosk home page.
    ResizeNavLists(currentBrowserId_);
    tabs_.InsertTab(Shorten(urls.front(), 35), currentBrowserId_, ImgIcon(1));
    control_.Navigate(currentBrowserId_, urls.front());
    for (std::size_t i = 1; i < urls.size(); ++i) {
        AddWB(urls[i]);
    }
    tabs_.SetSelection(0);
    HandleTabSelection(0);
    AdjustTabsToolbarBtn();
    UpdateBrowserTabsTooltips();
    return true;
}

void frmWB::OnFavoritesCommand(int id) {
    FormGuard(kForm, "pWB_OnWMMessage", [&] {
        if (id == kFavMenuAddId) {
            AddCurrentPageToFavorites();
        } else if (id == kFavMenuOpenId) {
            ShowFavoritesWindow(this);
        } else {
            OpenFavorite(id);
        }
    });
}

void frmWB::OpenFavorite(int id) {
    frmFavorites* favorites = AppForms().favorites;
    if (!favorites || !favorites->Store().IsFavoritesPick(id)) {
        return;
    }
    OpenFavoriteUrl(favorites->Store().GetUrlFromCollection(id));
}

void frmWB::OpenFavoriteUrl(const std::string& url) {
    if (url.empty() || currentBrowserId_ < 1) {
        return;
    }
    control_.Navigate(currentBrowserId_, url);
}

void frmWB::AddCurrentPageToFavorites() {
    FormGuard(kForm, "mnuAddToFavorites_Click", [&] {
        frmFavorites* favorites = AppForms().favorites;
        frmEditFav* editFav = AppForms().editFav;
        if (!favorites || !editFav || currentBrowserId_ < 1) {
            return;
        }
        std::string title = control_.DocumentTitle(currentBrowserId_);
        if (title.empty()) {
            title = control_.LocationName(currentBrowserId_);
        }
        AddPageToFavorites(*editFav, *favorites, *this, title,
                           control_.LocationURL(currentBrowserId_), "Add to Favorites");
    });
}

void frmWB::ShowFavoritesWindow(Gtk::Window* owner) {
    FormGuard(kForm, "ShowFavoritesWindow", [&] {
        frmFavorites* favorites = AppForms().favorites;
        if (!favorites) {
            return;
        }
        favorites->ShowOwned(owner ? owner : this);
    });
}

// ---- The quick-link band ---------------------------------------------------------------

void frmWB::FillQuickLinkMenu(Gtk::Menu& menu, const std::vector<FavMenuItem>& items) {
    for (const FavMenuItem& entry : items) {
        auto* item = Gtk::manage(new Gtk::MenuItem(entry.caption, false));
        menu.append(*item);
        if (entry.submenu) {
            auto* sub = Gtk::manage(new Gtk::Menu());
            FillQuickLinkMenu(*sub, entry.items);
            item->set_submenu(*sub);
        } else {
            const int id = entry.commandId;
            item->signal_activate().connect([this, id] { OnFavoritesCommand(id); });
        }
    }
}

std::vector<int> frmWB::QuickLinkIds() const {
    std::vector<int> ids;
    for (const QuickLink& q : quickLinks_) {
        ids.push_back(q.id);
    }
    return ids;
}

Gtk::ToolButton* frmWB::QuickLinkButton(int commandId) const {
    for (const QuickLink& q : quickLinks_) {
        if (q.id == commandId) {
            return q.button;
        }
    }
    return nullptr;
}

bool frmWB::HasButton(int commandId) const {
    return QuickLinkButton(commandId) != nullptr;
}

int frmWB::ButtonCount() const {
    return static_cast<int>(quickLinks_.size());
}

void frmWB::AddLinkButton(int nodeId, const std::string& caption) {
    AddQuickLink(nodeId, caption, true);
}

void frmWB::AddContainerButton(int nodeId, const std::string& caption) {
    AddQuickLink(nodeId, caption, false);
}

void frmWB::AddQuickLink(int nodeId, const std::string& caption, bool link) {
    auto* button = Gtk::manage(new Gtk::ToolButton());
    button->set_label(Shorten(caption, 35));
    button->set_is_important(true);
    button->set_tooltip_text(caption);
    if (auto icon = ImgIcon(link ? kLinkIcon : kFolderIcon)) {
        button->set_icon_widget(*Gtk::manage(new Gtk::Image(icon)));
    }
    // A link button opens its favorite; the whole of a container button drops its
    // folder's submenu down.
    button->signal_clicked().connect([this, nodeId] { QuickLinkClicked(nodeId); });
    bands_[kQuickLinkBand].append(*button);
    button->show_all();
    quickLinks_.push_back({nodeId, link, button});
}

void frmWB::RemoveButton(int commandId) {
    auto it = std::find_if(quickLinks_.begin(), quickLinks_.end(),
                           [&](const QuickLink& q) { return q.id == commandId; });
    if (it == quickLinks_.end()) {
        return;
    }
    Gtk::ToolButton* button = it->button;
    quickLinks_.erase(it);
    bands_[kQuickLinkBand].remove(*button);
}

bool frmWB::QuickLinkVisible() {
    const bool any = !quickLinks_.empty();
    bands_[kQuickLinkBand].set_visible(any);
    if (Gtk::CheckMenuItem* item = mnuToolbarStateAction[kQuickLinkMenuItem]) {
        item->set_active(any);
    }
    return any;
}

void frmWB::QuickLinkClicked(int commandId) {
    FormGuard(kForm, "pWB_OnWMMessage", [&] {
        auto it = std::find_if(quickLinks_.begin(), quickLinks_.end(),
                               [&](const QuickLink& q) { return q.id == commandId; });
        if (it == quickLinks_.end() || currentBrowserId_ < 1) {
            return;
        }
        if (it->link) {
            OpenFavorite(commandId);
            return;
        }
        frmFavorites* favorites = AppForms().favorites;
        const FavMenuItem* submenu = favorites ? favorites->Store().SubmenuOf(commandId) : nullptr;
        if (!submenu) {
            return;
        }
        // A menu of the button's own: the folder's submenu in the favorites menu hangs
        // from its entry there, and a menu pops up from one place only. It is built when
        // the button is pressed, so it always shows the folder as it is now.
        quickLinkMenu_ = std::make_unique<Gtk::Menu>();
        FillQuickLinkMenu(*quickLinkMenu_, submenu->items);
        quickLinkMenu_->show_all();
        PopupMenuAt(*quickLinkMenu_, it->button);
    });
}

}  // namespace vz
