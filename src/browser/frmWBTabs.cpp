// The main window's tab set: one browser per tab, the tab menu and the navigation state.

#include "browser/frmWB.h"

#include "browser/AppForms.h"
#include "browser/MainWindowTexts.h"
#include "core/modMain.h"

namespace vz {

namespace {
constexpr const char* kForm = "frmWB";
}  // namespace

// ---- Tab set -------------------------------------------------------------------------

void frmWB::ResizeNavLists(BrowserId id) {
    // Ids may be handed out again by the control, so the lists grow to the largest id
    // instead of being cut to the newest one.
    const std::size_t size = static_cast<std::size_t>(id);
    // The lists are indexed by id minus one, so id 3 needs a size of 3 for index 2 to exist. A
    // smaller id leaves the lists as they are and keeps the flags of larger ids.
    if (canGoBack_.size() < size) {
        canGoBack_.resize(size, false);
    }
    if (canGoForward_.size() < size) {
        canGoForward_.resize(size, false);
    }
}

// Opens url in a new browser with its own tab. The tab is captioned with the url shortened by
// Shorten to 35 and carries the browser id as its item data, which the other tab methods read
// back.
void frmWB::AddWB(const std::string& url) {
    FormGuard(kForm, "AddWB", [&] {
        const BrowserId id = control_.AddBrowser();
        // A non-positive id means the control made no browser; nothing is added then, so no tab
        // made here holds an id below 1.
        if (id <= 0) {
            return;
        }
        tabs_.InsertTab(Shorten(url, 35), id, ImgIcon(1));
        // Grown before navigating, so EnableNavButtonsFor finds a slot for this id.
        ResizeNavLists(id);
        control_.Navigate(id, url);
        AdjustTabsToolbarBtn();
        UpdateBrowserTabsTooltips();
    });
}

// Fills the title and the address box for one browser. With a loaded document both come from it,
// the address unencoded. Without one, the address is the browser's location URL, and the title
// changes only when captionFromLocationName asks for the location name.
void frmWB::RefreshFromBrowser(BrowserId id, bool captionFromLocationName) {
    std::optional<DocumentObject> document = control_.Document(id);
    if (!document) {
        comUrlAddress_.get_entry()->set_text(control_.LocationURL(id));
        if (captionFromLocationName) {
            set_title(control_.LocationName(id));
        }
    } else {
        set_title(document->title);
        comUrlAddress_.get_entry()->set_text(document->urlUnencoded);
    }
}

void frmWB::HandleTabSelection(int index) {
    FormGuard(kForm, "HandleTabSelection", [&] {
        // A negative index (nothing selected) and a tab whose item data is below 1 both leave the
        // current browser as it was.
        if (index < 0) {
            return;
        }
        const long data = tabs_.ItemData(index);
        if (data < 1) {
            return;
        }
        currentBrowserId_ = static_cast<BrowserId>(data);
        RefreshFromBrowser(currentBrowserId_, false);
        EnableNavButtonsFor(currentBrowserId_);
        const int state = control_.ReadyState(currentBrowserId_);
        // The progress indicator shows for every ready state except loaded and complete.
        status_.ShowProgress(!(state == ready::kLoaded || state == ready::kComplete));
        control_.BringToFront(currentBrowserId_);
        control_.SetFocus(currentBrowserId_);
    });
}

// Selects tab lNewIndex and then switches the window to its browser through HandleTabSelection.
void frmWB::ChangeTabSelection(int lNewIndex) {
    FormGuard(kForm, "ChangeTabSelection", [&] {
        tabs_.SetSelection(lNewIndex);
        HandleTabSelection(lNewIndex);
    });
}

void frmWB::UpdateBrowserTabsTooltips() {
    FormGuard(kForm, "UpdateBrowserTabsTooltips", [&] {
        for (int i = 0; i < tabs_.Count(); ++i) {
            const long data = tabs_.ItemData(i);
            // Tabs without a browser id keep whatever tooltip they had.
            if (data > 0) {
                tabs_.SetToolTip(i, control_.LocationURL(static_cast<BrowserId>(data)));
            }
        }
    });
}

void frmWB::AdjustTabsToolbarBtn() {
    FormGuard(kForm, "AdjustTabsToolbarBtn", [&] {
        // The label counts the browsers the control holds, not the tabs.
        if (Gtk::ToolButton* b = ToolbarButton(1008)) {
            b->set_label(BrowserCountText(control_.BrowserCount()));
        }
        // The tab row fills the bar right of its buttons by its own layout.
    });
}

void frmWB::EnableNavButtonsFor(BrowserId id) {
    // The flags are indexed by id minus one: for id 3 the flags at index 2 are read. An id of 0 or
    // below, or an id beyond the lists, disables both buttons.
    const std::size_t i = static_cast<std::size_t>(id > 0 ? id - 1 : 0);
    EnableNavButtons(id > 0 && i < canGoBack_.size() && canGoBack_[i],
                     id > 0 && i < canGoForward_.size() && canGoForward_[i]);
}

void frmWB::EnableNavButtons(bool enableBack, bool enableForward) {
    // Toolbar commands 1000 and 1001 take the back and forward states; a missing button is
    // skipped.
    if (Gtk::ToolButton* b = ToolbarButton(1000)) {
        b->set_sensitive(enableBack);
    }
    if (Gtk::ToolButton* b = ToolbarButton(1001)) {
        b->set_sensitive(enableForward);
    }
}

void frmWB::mnuBrowsingTabs_Click() {
    FormGuard(kForm, "mnuBrowsingTabs_Click", [&] {
        // All four entries start disabled on each call and are then enabled by the tab count: 0
        // and 3 need at least one tab, and 1 and 4 need two. Entry 2 is left as it is.
        for (int i : {0, 1, 3, 4}) {
            mnuBrowserTabAction[static_cast<std::size_t>(i)]->set_sensitive(false);
        }
        const int count = tabs_.Count();
        if (count > 1) {
            mnuBrowserTabAction[1]->set_sensitive(true);
            mnuBrowserTabAction[4]->set_sensitive(true);
        }
        if (count >= 1) {
            mnuBrowserTabAction[0]->set_sensitive(true);
            mnuBrowserTabAction[3]->set_sensitive(true);
        }
    });
}

void frmWB::mnuBrowserTabAction_Click(int index) {
    FormGuard(kForm, "mnuBrowserTabAction_Click", [&] {
        // With a single tab every entry does nothing, so the last tab is never closed here;
        // indices from 5 up are ignored.
        if (tabs_.Count() == 1 || index >= 5) {
            return;
        }
        switch (index) {
            case 0: {
                if (currentBrowserId_ <= 0) {
                    return;
                }
                // The current browser goes first, then the selected tab.
                control_.RemoveBrowser(currentBrowserId_);
                const int selected = tabs_.Selection();
                if (selected < 0) {
                    return;
                }
                tabs_.DeleteTab(selected);
                if (tabs_.Count() > 0) {
                    // The tab before the closed one is selected, or the new first tab when the
                    // first was closed: closing index 2 selects 1, and closing 0 selects the new
                    // 0.
                    const int next = selected > 0 ? selected - 1 : 0;
                    tabs_.SetSelection(next);
                    currentBrowserId_ = static_cast<BrowserId>(tabs_.ItemData(next));
                    EnableNavButtonsFor(currentBrowserId_);
                } else {
                    currentBrowserId_ = 0;
                    status_.SetPartText(2, "");
                    status_.SetPartText(3, "");
                    EnableNavButtons(false, false);
                    canGoBack_.clear();
                    canGoForward_.clear();
                }
                if (currentBrowserId_ > 0) {
                    RefreshFromBrowser(currentBrowserId_, true);
                    control_.BringToFront(currentBrowserId_);
                    control_.SetFocus(currentBrowserId_);
                }
                AdjustTabsToolbarBtn();
                UpdateBrowserTabsTooltips();
                break;
            }
            case 1: {
                int before = -1;
                // Removes the first tab and its browser again and again until one tab remains,
                // which is the one that was last. The before count stops the loop when a pass
                // removes nothing, which happens when tab 0 has no browser id.
                while (tabs_.Count() >= 2 && tabs_.Count() != before) {
                    before = tabs_.Count();
                    const long data = tabs_.ItemData(0);
                    if (data > 0) {
                        control_.RemoveBrowser(static_cast<BrowserId>(data));
                        tabs_.DeleteTab(0);
                    }
                }
                // The remaining tab is now at index 0 and becomes the current one.
                tabs_.SetSelection(0);
                currentBrowserId_ = static_cast<BrowserId>(tabs_.ItemData(0));
                EnableNavButtonsFor(currentBrowserId_);
                status_.SetPartText(2, "");
                status_.SetPartText(3, "");
                AdjustTabsToolbarBtn();
                break;
            }
            case 3:
                // Entries 3 and 4 jump to the first and the last tab.
                ChangeTabSelection(0);
                break;
            case 4:
                ChangeTabSelection(tabs_.Count() - 1);
                break;
            default:
                break;
        }
    });
}

}  // namespace vz
