/*
 * Lists the engine's stored cookies, visited pages and site data, one line with a check box for
 * each. Open attaches the window to a BrowserControl and to a function that names the current
 * browser. cmdDisplay_Click takes every entry from the control, keeps those whose name matches the
 * chosen pattern, and appends them to entries_; each list row holds its index there. The remove
 * commands map rows back to entries and call the control's delete methods, while closing hides the
 * window and empties both the store and entries_. Form_Load builds the menus and list once,
 * guarded by loaded_.
 */
#include "tools/frmCacheCookies.h"

#include <gtkmm/cellrenderertoggle.h>

#include "browser/AppForms.h"
#include "browser/frmWB.h"
#include "core/BuildSettings.h"
#include "core/modMain.h"
#include "tools/UrlCache.h"
#include "winctl/MessageBox.h"
#include "winctl/WindowManagement.h"

namespace vz {

namespace {
constexpr const char* kForm = "frmCacheCookies";
}  // namespace

frmCacheCookies::frmCacheCookies() {
    set_title("Cookies and Cache Manager");
    set_default_size(640, 420);
    // The close box only hides the window, as "Close" does.
    signal_delete_event().connect([this](GdkEventAny*) {
        mnuClose_Click();
        return true;
    });
}

void frmCacheCookies::Form_Load() {
    // Open calls Form_Load every time, so this flag stops menus and columns from being added
    // twice.
    if (loaded_) {
        return;
    }
    FormGuard(kForm, "Form_Load", [&] {
        loaded_ = true;
        const char* captions[] = {"Cookies and Cache", "Cookies only", "Cache only"};
        for (int i = 0; i < 3; ++i) {
            mnuAll[i] = Gtk::make_managed<Gtk::MenuItem>(captions[i]);
            // i is captured by value, so each item passes its own index 0, 1 or 2 to
            // cmdDisplay_Click.
            mnuAll[i]->signal_activate().connect([this, i] { cmdDisplay_Click(i); });
            displayMenu_.append(*mnuAll[i]);
        }
        mnuDisplay.set_submenu(displayMenu_);
        mnuRemoveChecked.signal_activate().connect([this] { mnuRemoveChecked_Click(); });
        mnuRemoveAll.signal_activate().connect([this] { mnuRemoveAll_Click(); });
        mnuClose.signal_activate().connect([this] { mnuClose_Click(); });
        for (Gtk::MenuItem* item : {&mnuDisplay, &mnuRemoveChecked, &mnuRemoveAll, &mnuClose}) {
            menuBar_.append(*item);
        }

        store_ = Gtk::ListStore::create(columns_);
        List1.set_model(store_);
        List1.set_headers_visible(false);
        auto* toggle = Gtk::make_managed<Gtk::CellRendererToggle>();
        toggle->signal_toggled().connect([this](const Glib::ustring& path) {
            // The toggled path is a string such as "3"; its first index is the line number, which
            // ToggleLine checks against the list size.
            FormGuard(kForm, "List1_ItemCheck", [&] { ToggleLine(Gtk::TreePath(path)[0]); });
        });
        List1.append_column("", *toggle);
        // The box shows the checked column, which changes only through ToggleLine.
        List1.get_column(0)->add_attribute(toggle->property_active(), columns_.checked);
        List1.append_column("", columns_.text);
        // The full text of the line under the pointer, for lines wider than the window.
        List1.set_tooltip_column(1);
        List1.signal_row_activated().connect(
            [this](const Gtk::TreeModel::Path& path, Gtk::TreeViewColumn*) {
                // In this flat list, path[0] is the row number.
                List1_DblClick(path[0]);
            });
        scroller_.set_policy(Gtk::POLICY_AUTOMATIC, Gtk::POLICY_AUTOMATIC);
        scroller_.add(List1);
        layout_.pack_start(menuBar_, Gtk::PACK_SHRINK);
        layout_.pack_start(scroller_, Gtk::PACK_EXPAND_WIDGET);
        add(layout_);
        layout_.show_all();
    });
}

void frmCacheCookies::Form_Unload() {
    IgnoringErrors([&] {
        EmptyList();
        // With control_ gone, AllEntries gives nothing until Open attaches a control again.
        control_ = nullptr;
        hide();
    });
}

void frmCacheCookies::Open(Gtk::Window* owner, BrowserControl& control,
                           std::function<BrowserId()> currentBrowser) {
    FormGuard(kForm, "Open", [&] {
        Form_Load();
        control_ = &control;
        currentBrowser_ = std::move(currentBrowser);
        // A window already showing keeps its owner and is only brought to the front; the control
        // and callback are still replaced.
        if (!get_visible()) {
            if (owner) {
                set_transient_for(*owner);
            }
            show();
        }
        winctl::FocusWindow(*this);
    });
}

std::vector<frmCacheCookies::Entry> frmCacheCookies::AllEntries() const {
    std::vector<Entry> entries;
    if (!control_) {
        return entries;
    }
    // The user name goes into the cookie and visited-page names that CacheEntryMatches tests
    // against the display pattern.
    const std::string user = CacheUserName();
    for (const StoredCookie& c : control_->StoredCookies()) {
        entries.push_back(
            {Entry::kCookie, CookieEntryName(user, c.domain, c.path, c.name), c, std::string()});
    }
    for (const std::string& url : control_->VisitedPages()) {
        // key keeps the address so DeleteVisitedPage can later be given it.
        entries.push_back({Entry::kVisited, VisitedEntryName(user, url), {}, url});
    }
    for (const StoredSiteData& d : control_->StoredSiteDataList()) {
        entries.push_back(
            {Entry::kSiteData, WebsiteDataEntryName(d.domain, d.kinds), {}, d.domain});
    }
    return entries;
}

void frmCacheCookies::cmdDisplay_Click(int index) {
    FormGuard(kForm, "cmdDisplay_Click", [&] {
        // Old rows and entries go first so indices restart at 0 and match entries_.
        EmptyList();
        const std::string pattern = CachePattern(index);
        // The list is taken out of the view while it fills, so it is drawn once.
        List1.unset_model();
        for (Entry& entry : AllEntries()) {
            if (!CacheEntryMatches(entry.name, pattern)) {
                continue;
            }
            Gtk::TreeModel::Row row = *store_->append();
            row[columns_.checked] = false;
            row[columns_.text] = entry.name;
            row[columns_.mark] = 0;
            // The row stores the position its entry takes in entries_, so the third kept entry
            // gets 2; erasing other rows later does not change it.
            row[columns_.entry] = static_cast<int>(entries_.size());
            entries_.push_back(std::move(entry));
        }
        List1.set_model(store_);
    });
}

void frmCacheCookies::RemoveFromEngine(const Entry& entry) {
    if (!control_) {
        return;
    }
    // A failing removal leaves the entry in the engine; the line goes all the same.
    IgnoringErrors([&] {
        switch (entry.kind) {
            case Entry::kCookie:
                control_->DeleteStoredCookie(entry.cookie);
                break;
            case Entry::kVisited:
                control_->DeleteVisitedPage(entry.key);
                break;
            case Entry::kSiteData:
                control_->RemoveStoredSiteData(entry.key);
                break;
        }
    });
}

void frmCacheCookies::cmdClear_Click() {
    FormGuard(kForm, "cmdClear_Click", [&] {
        // Every listed row, checked or not, is removed from the engine.
        for (const auto& row : store_->children()) {
            const int index = row[columns_.entry];
            RemoveFromEngine(entries_.at(static_cast<std::size_t>(index)));
        }
        EmptyList();
    });
}

void frmCacheCookies::cmdRemoveChecked_Click() {
    FormGuard(kForm, "cmdRemoveChecked_Click", [&] {
        // Walks from the last line back, so erasing a row does not shift the lines still to visit.
        for (int line = LineCount() - 1; line >= 0; --line) {
            Gtk::TreeModel::iterator it = Line(line);
            // The mark column, flipped by ToggleLine, decides which lines go.
            if ((*it)[columns_.mark] != 1) {
                continue;
            }
            const int index = (*it)[columns_.entry];
            RemoveFromEngine(entries_.at(static_cast<std::size_t>(index)));
            store_->erase(it);
        }
    });
}

int frmCacheCookies::Ask(const std::string& question) {
    return winctl::ShowMessageBox(question, this, mb::kYesNo | mb::kIconQuestion,
                                  build::kProductName);
}

void frmCacheCookies::mnuRemoveChecked_Click() {
    FormGuard(kForm, "mnuRemoveChecked_Click", [&] {
        // Only a No answer stops the removal.
        if (Ask("Proceed to remove checked entries?") != mb::kIdNo) {
            cmdRemoveChecked_Click();
        }
    });
}

void frmCacheCookies::mnuRemoveAll_Click() {
    FormGuard(kForm, "mnuRemoveAll_Click", [&] {
        if (Ask("Proceed to remove all entries?") != mb::kIdNo) {
            cmdClear_Click();
        }
    });
}

void frmCacheCookies::mnuClose_Click() {
    FormGuard(kForm, "mnuClose_Click", [&] {
        hide();
        // Focus goes back to the main browser window when one exists.
        if (frmWB* wb = AppForms().wb) {
            winctl::FocusWindow(*wb);
        }
        EmptyList();
    });
}

void frmCacheCookies::List1_DblClick(int line) {
    FormGuard(kForm, "List1_DblClick", [&] {
        if (line < 0 || line >= LineCount()) {
            return;
        }
        // The address is read from the line's text; a line that yields none does nothing.
        std::optional<std::string> address = AddressOfCacheLine(LineText(line));
        if (!address) {
            return;
        }
        // The control and the browser id are taken before the window closes; an id below 1 means
        // no browser, and then nothing is opened.
        BrowserControl* control = control_;
        const BrowserId id = currentBrowser_ ? currentBrowser_() : 0;
        mnuClose_Click();
        // The address goes to the browser like any other, through the navigation policy.
        if (control && id >= 1) {
            // The current load is stopped before the new address is sent.
            control->Stop(id);
            control->Navigate(id, *address);
        }
    });
}

int frmCacheCookies::LineCount() const {
    return store_ ? static_cast<int>(store_->children().size()) : 0;
}

Gtk::TreeModel::iterator frmCacheCookies::Line(int line) const {
    // No bounds check here: every caller tests line against LineCount first.
    return store_->children()[static_cast<unsigned>(line)];
}

std::string frmCacheCookies::LineText(int line) const {
    if (line < 0 || line >= LineCount()) {
        return {};
    }
    return Glib::ustring((*Line(line))[columns_.text]);
}

int frmCacheCookies::LineMark(int line) const {
    if (line < 0 || line >= LineCount()) {
        return 0;
    }
    return (*Line(line))[columns_.mark];
}

void frmCacheCookies::ToggleLine(int line) {
    if (line < 0 || line >= LineCount()) {
        return;
    }
    Gtk::TreeModel::Row row = *Line(line);
    // Flips the box the view shows; the mark below tracks it for removal.
    row[columns_.checked] = !row[columns_.checked];
    // Each change of the check box flips the line's mark.
    row[columns_.mark] = row[columns_.mark] == 1 ? 0 : 1;
}

void frmCacheCookies::EmptyList() {
    // store_ is null until Form_Load has run, so closing before then only clears entries_.
    if (store_) {
        store_->clear();
    }
    entries_.clear();
}

}  // namespace vz
