// The page's right-click menu in the main window: which menu a click gets, what the
// kiosk's own menu offers for the clicked element, and its actions.

#include <gdkmm/display.h>
#include <gdkmm/seat.h>
#include <gdkmm/window.h>
#include <glib.h>
#include <gtkmm/clipboard.h>
#include <gtkmm/separatormenuitem.h>

#include "browser/AppForms.h"
#include "browser/PageCommandRules.h"
#include "browser/frmWB.h"
#include "core/modMain.h"
#include "downloads/frmDlManager.h"
#include "favorites/frmEditFav.h"
#include "favorites/frmFavorites.h"
#include "options/frmOptions.h"
#include "popups/frmPopup2.h"
#include "winctl/MessageBox.h"
#include "winctl/WindowManagement.h"

namespace vz {

namespace {

// The form name handed to FormGuard together with each method's name below.
constexpr const char* kForm = "frmWB";

// The context-menu check boxes as the options window holds them; its defaults while there
// is none.
ContextMenuChecks CurrentContextMenuChecks() {
    // Static, so OptionsModel::Defaults() runs only on the first call; the defaults serve until
    // AppForms() has an options window, whose model is read afresh on every call.
    static const OptionsModel defaults = OptionsModel::Defaults();
    const OptionsModel& model = AppForms().options ? AppForms().options->Model() : defaults;
    ContextMenuChecks checks{};
    // Slot i of the result is check i of the options' "chkCtxMnu" array, so the order of
    // ContextMenuChecks must match that array's indices.
    for (std::size_t i = 0; i < checks.size(); ++i) {
        checks[i] = model.Checked("chkCtxMnu", static_cast<int>(i));
    }
    return checks;
}

// Compared without regard to case, so both "A" and "a" mark an anchor; the caller asks this only
// of a parent element.
bool IsLinkTag(const std::string& tag) {
    return g_ascii_strcasecmp(tag.c_str(), "a") == 0;
}

void PutOnClipboard(const std::string& text) {
    Glib::RefPtr<Gtk::Clipboard> clipboard = Gtk::Clipboard::get();
    // Clearing first drops whatever the clipboard held before; store() then asks a clipboard
    // manager, where one runs, to keep the text after the window goes.
    clipboard->clear();
    clipboard->set_text(text);
    clipboard->store();
}

// The engine reports the right click after the page has had it, when the button event is
// no longer the current one; the menu opens where the mouse is now, inside the window.
void PopupAtMouse(Gtk::Menu& menu, const Glib::RefPtr<Gdk::Window>& window) {
    // With no GDK window there is nothing to place the menu against, so it opens at the pointer
    // without a triggering event.
    if (!window) {
        menu.popup_at_pointer(nullptr);
        return;
    }
    int x = 0;
    int y = 0;
    Gdk::ModifierType mask;
    Glib::RefPtr<Gdk::Seat> seat = window->get_display()->get_default_seat();
    // With no seat or pointer device, x and y stay 0 and the menu opens at the window's top-left
    // corner.
    if (seat && seat->get_pointer()) {
        window->get_device_position(seat->get_pointer(), x, y, mask);
    }
    // A 1×1 rectangle at the pointer with both gravities north-west puts the menu's top-left
    // corner on the mouse position.
    menu.popup_at_rect(window, Gdk::Rectangle(x, y, 1, 1), Gdk::GRAVITY_NORTH_WEST,
                       Gdk::GRAVITY_NORTH_WEST, nullptr);
}

}  // namespace

// Item i is stored in slot i, separators included, so slot numbers equal caption indices and match
// the cases of mnuWBCtxMnuAction_Click; separators get no activate handler.
void frmWB::BuildContextMenu() {
    for (std::size_t i = 0; i < kContextMenuCaptions.size(); ++i) {
        Gtk::MenuItem* item = nullptr;
        if (std::string(kContextMenuCaptions[i]) == "-") {
            item = Gtk::manage(new Gtk::SeparatorMenuItem());
        } else {
            item = Gtk::manage(new Gtk::MenuItem(kContextMenuCaptions[i]));
            const int index = static_cast<int>(i);
            item->signal_activate().connect([this, index] { mnuWBCtxMnuAction_Click(index); });
        }
        mnuWBCtxMnu.append(*item);
        mnuWBCtxMnuAction[i] = item;
    }
    mnuWBCtxMnu.attach_to_widget(*this);
}

void frmWB::pWB_OnContextMenu(BrowserId id, long contextType, long, long,
                              const ContextElement& element, bool& useDefault) {
    // A right click in any browser other than the current tab's is ignored, and useDefault keeps
    // the value the caller passed.
    FormGuard(kForm, "pWB_OnContextMenu", [&] {
        if (id != currentBrowserId_) {
            return;
        }
        // Reset first, so a failing judgement leaves no kind from an earlier click.
        ctxKind = ctxkind::kNone;
        const bool parentIsLink = element.hasParent && IsLinkTag(element.parentTagName);
        // The verdict's kind is recorded for every choice; a choice that is neither Standard nor
        // Own opens no menu and leaves useDefault unchanged.
        const ContextMenuVerdict verdict =
            JudgeContextMenu(contextType, parentIsLink, CurrentContextMenuChecks());
        ctxKind = verdict.kind;
        if (verdict.choice == ContextMenuChoice::Standard) {
            // The control trims its standard menu to what keeps the visitor in the kiosk.
            useDefault = true;
            return;
        }
        if (verdict.choice != ContextMenuChoice::Own) {
            return;
        }
        // Copied, because the menu's actions run after this event has returned.
        ctxElement = element;
        SetUpCtxMnuAction();
        // Focused, never raised: without a window manager a raised kiosk window would
        // cover the open dialogs for good.
        winctl::FocusWindow(*this);
        mnuWBCtxMnu.show();
        PopupAtMouse(mnuWBCtxMnu, get_window());
    });
}

void frmWB::SetUpCtxMnuAction() {
    FormGuard(kForm, "SetUpCtxMnuAction", [&] {
        // For an image inside a link the items are set up with the link's address from the parent;
        // with no element the address stays empty.
        std::string href;
        if (ctxElement) {
            href = ctxKind == ctxkind::kImageInLink ? ctxElement->parentHref : ctxElement->href;
        }
        // The tab count lets SetUpContextMenuItems decide whether item 15, which closes tabs, is
        // enabled.
        const ContextMenuItems m = SetUpContextMenuItems(ctxKind, href, tabs_.Count());
        for (std::size_t i = 0; i < mnuWBCtxMnuAction.size(); ++i) {
            mnuWBCtxMnuAction[i]->set_visible(m.visible[i]);
        }
        // Items 0 and 1 are relabelled only when m.show is set; otherwise they keep their previous
        // labels.
        if (m.show) {
            mnuWBCtxMnuAction[0]->set_label(m.caption0);
            mnuWBCtxMnuAction[1]->set_label(m.caption1);
        }
        mnuWBCtxMnuAction[15]->set_sensitive(m.closeAllEnabled);
    });
}

void frmWB::mnuWBCtxMnuAction_Click(int index) {
    FormGuard(kForm, "mnuWBCtxMnuAction_Click", [&] {
        // Nothing happens without a current browser, or when the element has already been used by
        // an earlier action.
        if (currentBrowserId_ < 1 || !ctxElement) {
            return;
        }
        // Element and kind are copied, since the modal ShowBox below may let another right click
        // replace ctxElement.
        const ContextElement e = *ctxElement;
        const int kind = ctxKind;
        // The address "Open in New Window" and "Open in SandBox" take; for an image inside
        // a link the visitor chooses between the link and the image.
        auto openUrl = [&]() -> std::string {
            if (kind == ctxkind::kLink) {
                return e.href;
            }
            if (kind == ctxkind::kImageInLink) {
                // Yes gives the link's address, No the image's, and Cancel or any other answer an
                // empty string, which cases 3 and 4 treat as doing nothing.
                switch (ShowBox("To open link click Yes, to open image click No, else Cancel",
                                mb::kYesNoCancel | mb::kIconQuestion, "New Window")) {
                    case mb::kIdYes:
                        return e.parentHref;
                    case mb::kIdNo:
                        return e.src;
                    default:
                        return {};
                }
            }
            return {};
        };
        switch (index) {
            // Copies the link's href for a link, and src for both image kinds; other kinds copy
            // nothing.
            case 0:
                if (kind == ctxkind::kLink) {
                    PutOnClipboard(e.href);
                } else if (kind == ctxkind::kImage || kind == ctxkind::kImageInLink) {
                    PutOnClipboard(e.src);
                }
                break;
            // Copies the link text, the image's alt text, or, for an image inside a link, the
            // link's address.
            case 1:
                if (kind == ctxkind::kLink) {
                    PutOnClipboard(e.outerText);
                } else if (kind == ctxkind::kImage) {
                    PutOnClipboard(e.alt);
                } else if (kind == ctxkind::kImageInLink) {
                    PutOnClipboard(e.parentHref);
                }
                break;
            case 3:
                if (const std::string url = openUrl(); !url.empty()) {
                    AddWB(url);
                }
                break;
            // The sandbox window opens owned by this one; it navigates only when its wbUID is
            // above zero, otherwise it is shown without loading the address.
            case 4:
                if (const std::string url = openUrl(); !url.empty()) {
                    if (frmPopup2* sandbox = SandboxWindow()) {
                        sandbox->ShowOwned(this);
                        if (sandbox->wbUID > 0) {
                            sandbox->Control().Navigate(sandbox->wbUID, url);
                        }
                    }
                }
                break;
            case 6: {
                // A link downloads its href; every other kind downloads src, and an empty address
                // skips DownloadManager() altogether.
                const std::string url = kind == ctxkind::kLink ? e.href : e.src;
                if (frmDlManager* manager = url.empty() ? nullptr : DownloadManager()) {
                    manager->AddUrlFromPage(this, url);
                }
                break;
            }
            // Items 9 and 10 act on the current browser, not on the clicked element.
            case 9:
                control_.ShowPageProperties(currentBrowserId_);
                break;
            case 10:
                DisplayActiveDocInfo();
                break;
            // Only a link or an image inside a link is added; the title falls back to src when alt
            // is empty, e.g. alt "" and src "pic.png" give the title "pic.png".
            case 12: {
                std::string url;
                std::string title;
                if (kind == ctxkind::kLink) {
                    url = e.href;
                    title = e.outerText;
                } else if (kind == ctxkind::kImageInLink) {
                    url = e.parentHref;
                    title = e.alt.empty() ? e.src : e.alt;
                } else {
                    break;
                }
                frmFavorites* favorites = AppForms().favorites;
                frmEditFav* editFav = AppForms().editFav;
                // Both the favorites window and the edit window must exist, or nothing is added.
                if (favorites && editFav) {
                    AddPageToFavorites(*editFav, *favorites, *this, title, url, "Add to Favorites");
                }
                break;
            }
            // Items 14 and 15 run the first two tab-menu actions.
            case 14:
                mnuBrowserTabAction_Click(0);
                break;
            case 15:
                mnuBrowserTabAction_Click(1);
                break;
            default:
                break;  // "Download Now" has no action
        }
        // A failing action leaves the element until the next right click.
        ctxElement.reset();
    });
}

}  // namespace vz
