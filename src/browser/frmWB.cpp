/*
 * The kiosk's main browser window: the constructor sets the title and size, refuses every close
 * and turns a maximise back into full screen, and Form_Load then builds the menus, the five
 * toolbar bands, the status bar and the page area in steps, hooks the browser control's events and
 * adds the first browser. Toolbar buttons are keyed by numeric ids in buttons_ and reach the
 * control through OnToolbarCommand or pWB_ToolbarButtonDropDown, which act only while
 * currentBrowserId_ is 1 or more. Form_Unload runs once, whether called directly or from the
 * destructor: it cuts the control's connections first, then unloads or hides the other windows in
 * a fixed order.
 */
#include "browser/frmWB.h"

#include <gdk/gdkkeysyms.h>
#include <gdkmm/monitor.h>
#include <gtkmm/image.h>
#include <gtkmm/menutoolbutton.h>
#include <gtkmm/separatormenuitem.h>
#include <gtkmm/separatortoolitem.h>
#include <gtkmm/toolitem.h>

#include <ctime>

#include "browser/AddressParser.h"
#include "browser/AppForms.h"
#include "browser/MainWindowTexts.h"
#include "browser/PageHandlers.h"
#include "browser/frmWBSession.h"
#include "core/BuildSettings.h"
#include "core/DataPaths.h"
#include "core/modMain.h"
#include "downloads/frmDlManager.h"
#include "downloads/frmHeaderView.h"
#include "favorites/frmEditFav.h"
#include "favorites/frmFavorites.h"
#include "kiosk/Lockdown.h"
#include "kiosk/Timers.h"
#include "kiosk/frmLogin.h"
#include "options/OptionGlobals.h"
#include "options/frmOptions.h"
#include "popups/BlockCopy.h"
#include "popups/NewWindowPolicy.h"
#include "popups/PopupCopy.h"
#include "popups/frmPopUpBlocker.h"
#include "popups/frmPopup.h"
#include "popups/frmPopup2.h"
#include "popups/frmPopupOptions.h"
#include "tools/frmAbout.h"
#include "tools/frmDocInfo.h"
#include "tools/frmFindText.h"
#include "winctl/MessageBox.h"
#include "winctl/WindowManagement.h"

namespace vz {

namespace {

// The form name that FormGuard reports with each guarded handler's errors.
constexpr const char* kForm = "frmWB";

// Indices into bands_; BuildBands packs the bands into rebar_ in this order, so the menu band sits
// on top.
enum Band { kMenuBand = 0, kMainBand = 1, kAddressBand = 2, kQuickLinkBand = 3, kTabBand = 4 };

// "Toolbars" item index → band.
constexpr int kBandOfToolbarItem[5] = {kMainBand, kAddressBand, kTabBand, kQuickLinkBand,
                                       kMenuBand};

// The item is made with mnemonics on, so an underscore in a caption would mark its access key; the
// menu owns the item through Gtk::manage, and the pointer is returned so the caller can connect it
// or store it.
Gtk::MenuItem* AddItem(Gtk::Menu& menu, const std::string& caption) {
    auto* item = Gtk::manage(new Gtk::MenuItem(caption, true));
    menu.append(*item);
    return item;
}

// Separators are never stored or connected, so the menu keeps the only reference to them.
void AddSeparator(Gtk::Menu& menu) {
    menu.append(*Gtk::manage(new Gtk::SeparatorMenuItem()));
}

}  // namespace

// controlWidget may be null, in which case Form_Load puts controlPlaceholder_ in the page area
// instead; nothing beyond layout_ is built here.
frmWB::frmWB(BrowserControl& control, Gtk::Widget* controlWidget,
             const std::filesystem::path& appFolder)
    : control_(control), controlWidget_(controlWidget), appFolder_(appFolder) {
    set_title(build::kProductName);
    // This only matters until CoverScreen resizes the window at the end of Form_Load.
    set_default_size(1024, 768);
    // The visitor cannot close the kiosk: the window manager's close, Alt+F4 and
    // File > Close all end here.
    signal_delete_event().connect([](GdkEventAny*) { return true; });
    // Never maximised: a maximised window is put back to full screen.
    signal_window_state_event().connect([this](GdkEventWindowState* event) {
        // Only the maximised bit of the new state counts; a window that is only un-maximised or
        // made full screen is left alone, and returning false lets other handlers see the event.
        if (event->new_window_state & GDK_WINDOW_STATE_MAXIMIZED) {
            unmaximize();
            CoverScreen();
        }
        return false;
    });
    // layout_ is the window's only child; BuildBands packs the rebar into it first, and the
    // control step then packs the page area and the status bar.
    add(layout_);
}

// Does nothing when the window was already unloaded, because unloaded_ is set on the first call.
frmWB::~frmWB() {
    Form_Unload();
    // The tab control goes after the status bar and the other members it reports to, and
    // losing its tabs on the way would report selection changes to a window half gone.
    tabs_.onSelectionChanged = nullptr;
    tabs_.onRightClick = nullptr;
}

// Gives an empty pixbuf when the images step of Form_Load failed or after Form_Unload reset
// images_; addButton then makes the button without an icon.
Glib::RefPtr<Gdk::Pixbuf> frmWB::ImgIcon(int index) const {
    return images_ ? images_->Icon(index) : Glib::RefPtr<Gdk::Pixbuf>();
}

// Same fallback as ImgIcon, for the image strip used by the navigation buttons.
Glib::RefPtr<Gdk::Pixbuf> frmWB::ImgStrip(int index) const {
    return images_ ? images_->Strip(index) : Glib::RefPtr<Gdk::Pixbuf>();
}

// ---- Load ----------------------------------------------------------------------------

void frmWB::Form_Load() {
    // Each step goes on after a failing one, as the window's load always did.
    auto step = [](const char* name, auto&& body) {
        // A step that throws is dropped without any report, and the later steps run on whatever
        // state it left; if "images" fails, for example, every button is made without an icon.
        try {
            body();
        } catch (...) {
            (void)name;
        }
    };
    step("lists", [&] {
        // One false entry each, so Back and Forward start with nothing to go to; ResizeNavLists
        // grows the lists later.
        canGoBack_.assign(1, false);
        canGoForward_.assign(1, false);
    });
    step("images", [&] { images_ = std::make_unique<winctl::ImageLists>(Paths().imageFolder); });
    // Read before the control step and ShowStartTabs, which both use kioskStartUrl_.
    step("start url", [&] { kioskStartUrl_ = GetDefaultUrl(); });
    step("lockdown", [&] { ApplyKioskLockdown(); });
    step("menus", [&] { BuildMenus(); });
    step("bands", [&] { BuildBands(); });
    step("status", [&] { BuildStatusBar(); });
    // rebar_ is already packed by BuildBands, so the page area comes below the toolbars and the
    // status bar, packed with pack_end, goes at the bottom.
    step("control", [&] {
        if (controlWidget_) {
            controlWidget_->set_hexpand(true);
            controlWidget_->set_vexpand(true);
            controlWidget_->set_margin_start(2);
            controlWidget_->set_margin_end(3);
            pageOverlay_.add(*controlWidget_);
        } else {
            pageOverlay_.add(controlPlaceholder_);
        }
        layout_.pack_start(pageOverlay_, Gtk::PACK_EXPAND_WIDGET);
        layout_.pack_end(status_, Gtk::PACK_SHRINK);
        // Connected before AddBrowser, so the events of the first browser already reach this
        // window's handlers.
        ConnectControl();
        const OptionGlobals& o = Options();
        BrowserSettings s;
        s.silent = o.silent;
        s.uiFlags = o.uiFlags;
        s.downloadFlags = o.downloadFlags;
        s.contextMenuMode = o.contextMenuMode;
        s.startAddress = kioskStartUrl_;
        // The settings reach the control before the first browser is added.
        control_.ApplySettings(s);
        currentBrowserId_ = control_.AddBrowser();
        // A negative id is stored as 0, which every command treats as "no browser", so toolbar and
        // menu commands then do nothing.
        if (currentBrowserId_ < 0) {
            currentBrowserId_ = 0;
        }
    });
    step("first tab", [&] { ShowStartTabs(); });
    step("session", [&] { StartSessionWatch(); });
    // show_all also shows the bands whose menu item is unchecked, such as an empty quick-link
    // band, so the loop below hides those again.
    layout_.show_all();
    // Bands the menus say are hidden stay hidden.
    for (int i = 0; i < 5; ++i) {
        if (mnuToolbarStateAction[static_cast<std::size_t>(i)] &&
            !mnuToolbarStateAction[static_cast<std::size_t>(i)]->get_active()) {
            bands_[static_cast<std::size_t>(kBandOfToolbarItem[i])].hide();
        }
    }
    // Last, so the window covers the screen once its content is built.
    CoverScreen();
}

// Either the auto-start favorites open their tabs, or one tab for the start page is made for the
// first browser; with no browser, only the count shows zero.
void frmWB::ShowStartTabs() {
    // Auto-start favorites take the place of the start page.
    if (OpenAutoStartTabs()) {
        return;
    }
    if (currentBrowserId_ <= 0) {
        buttons_[1008]->set_label(BrowserCountText(0));
        return;
    }
    // Sizes the navigation lists for the first browser before its tab exists, so later updates of
    // Back and Forward have an entry to write.
    ResizeNavLists(currentBrowserId_);
    // The first tab shows the start address as its text and icon 1 until the page reports a title.
    tabs_.InsertTab(kioskStartUrl_, currentBrowserId_, ImgIcon(1));
    tabs_.SetSelection(0);
    AdjustTabsToolbarBtn();
    comUrlAddress_.get_entry()->set_text(kioskStartUrl_);
}

// Without a screen, only a plain full-screen request is made. Otherwise the window is moved to the
// origin, sized to the whole screen and made full screen on the primary monitor.
void frmWB::CoverScreen() {
    auto screen = get_screen();
    if (!screen) {
        fullscreen();
        return;
    }
    auto display = screen->get_display();
    auto primary = display ? display->get_primary_monitor() : Glib::RefPtr<Gdk::Monitor>();
    int monitor = 0;
    if (primary) {
        // Finds the primary monitor's index by comparing each monitor; with monitors 0 and 1 and
        // the second as primary, monitor becomes 1, and it stays 0 when there is no primary.
        for (int i = 0; i < display->get_n_monitors(); ++i) {
            if (display->get_monitor(i) == primary) {
                monitor = i;
            }
        }
    }
    move(0, 0);
    resize(screen->get_width(), screen->get_height());
    fullscreen_on_monitor(screen, monitor);
}

// Every item is kept, either in an indexed array or in the items map under its name, because
// ConnectPageCommands and ConnectToolCommands connect them later; renaming a key cuts that item's
// connection.
void frmWB::BuildMenus() {
    // File
    auto* newItem = AddItem(mnuFile, "New");
    newItem->set_submenu(mnuNew);
    mnuNewWindow[0] = AddItem(mnuNew, "Blank Page");
    mnuNewWindow[1] = AddItem(mnuNew, "Page from Address Url");
    auto* openItem = AddItem(mnuFile, "Open");
    openItem->set_submenu(mnuOpen);
    mnuOpenAction[0] = AddItem(mnuOpen, "In same window");
    mnuOpenAction[1] = AddItem(mnuOpen, "In new window");
    mnuOpenAction[2] = AddItem(mnuOpen, "In SandBox");
    items["mnuSave"] = AddItem(mnuFile, "Save");
    items["mnuSaveAsBmp"] = AddItem(mnuFile, "Save As Bitmap");
    AddSeparator(mnuFile);
    items["mnuPageSetup"] = AddItem(mnuFile, "Page Setup");
    items["mnuPrintPreview"] = AddItem(mnuFile, "Print Preview");
    items["mnuPrint"] = AddItem(mnuFile, "Print");
    AddSeparator(mnuFile);
    items["mnuClose"] = AddItem(mnuFile, "Close");
    // i is captured by value, so each item passes its own index to the shared click handler.
    for (int i = 0; i < 2; ++i) {
        mnuNewWindow[static_cast<std::size_t>(i)]->signal_activate().connect(
            [this, i] { mnuNewWindow_Click(i); });
    }
    for (int i = 0; i < 3; ++i) {
        mnuOpenAction[static_cast<std::size_t>(i)]->signal_activate().connect(
            [this, i] { mnuOpenAction_Click(i); });
    }
    // The handler calls close(), which the constructor's delete handler refuses.
    items["mnuClose"]->signal_activate().connect([this] { mnuClose_Click(); });

    // Edit
    static const char* const kEdit[] = {"Select All", "Paste", "Copy", "Cut", "-", "Find"};
    // A "-" entry becomes a separator stored under the same index, so mnuEditAction lines up with
    // kEdit: index 4 is the separator and index 5 is Find. None of these items is connected here.
    for (int i = 0; i < 6; ++i) {
        if (std::string(kEdit[i]) == "-") {
            auto* sep = Gtk::manage(new Gtk::SeparatorMenuItem());
            mnuEdit.append(*sep);
            mnuEditAction[static_cast<std::size_t>(i)] = sep;
        } else {
            mnuEditAction[static_cast<std::size_t>(i)] = AddItem(mnuEdit, kEdit[i]);
        }
    }

    // View
    items["mnuDocProp"] = AddItem(mnuView, "Document Properties");
    items["mnuDownloadManager"] = AddItem(mnuView, "Download Manager");
    items["mnuViewHeaders"] = AddItem(mnuView, "Request and Response Headers");
    items["mnuCacheCookie"] = AddItem(mnuView, "Cache and cookies");
    items["mnuViewCertifictae"] = AddItem(mnuView, "Certificate");
    AddSeparator(mnuView);
    auto* toolbars = AddItem(mnuView, "Toolbars");
    toolbars->set_submenu(mnuToolbarState);
    static const char* const kToolbars[] = {"Main Toolbar", "Address Toolbar",
                                            "Browsers Tabs Toolbar", "Quick Links Toolbar",
                                            "Menu Toolbar"};
    // All five items start checked; kBandOfToolbarItem maps each item index to its band, for
    // example item 2, "Browsers Tabs Toolbar", to kTabBand and item 4, "Menu Toolbar", to
    // kMenuBand.
    for (int i = 0; i < 5; ++i) {
        auto* item = Gtk::manage(new Gtk::CheckMenuItem(kToolbars[i]));
        item->set_active(true);
        mnuToolbarState.append(*item);
        mnuToolbarStateAction[static_cast<std::size_t>(i)] = item;
        // The band follows the check mark, however the mark changes: a click, the
        // keyboard, or the program.
        item->signal_toggled().connect([this, i, item] {
            bands_[static_cast<std::size_t>(kBandOfToolbarItem[i])].set_visible(item->get_active());
        });
    }
    AddSeparator(mnuView);
    items["mnuViewThumbs"] = AddItem(mnuView, "Thumbnails");

    // Tools
    items["mnuOptions"] = AddItem(mnuTools, "Options");
    items["mnuPopupOptions"] = AddItem(mnuTools, "Popup Options");
    AddSeparator(mnuTools);
    items["mnuReplaceHTMLContent"] = AddItem(mnuTools, "Replace HTML Content");
    AddSeparator(mnuTools);
    items["mnuMagnifier"] = AddItem(mnuTools, "Magnifier");

    // Browsing Tabs
    static const char* const kTabActions[] = {"Close Current Browser Tab", "Close All Browser Tabs",
                                              "-", "Go to First Browser Tab",
                                              "Go to Last Browser Tab"};
    // Index 2 is the separator; the other items pass their own index, so 0 closes the current tab,
    // 1 closes all tabs, 3 goes to the first tab and 4 to the last.
    for (int i = 0; i < 5; ++i) {
        if (i == 2) {
            auto* sep = Gtk::manage(new Gtk::SeparatorMenuItem());
            mnuBrowsingTabs.append(*sep);
            mnuBrowserTabAction[2] = sep;
            continue;
        }
        mnuBrowserTabAction[static_cast<std::size_t>(i)] = AddItem(mnuBrowsingTabs, kTabActions[i]);
        mnuBrowserTabAction[static_cast<std::size_t>(i)]->signal_activate().connect(
            [this, i] { mnuBrowserTabAction_Click(i); });
    }

    // Help
    items["mnuWBHelpAdmin"] = AddItem(mnuWBHelp, "Administrative");
    items["mnuWBHelpAbout"] = AddItem(mnuWBHelp, "About");
    // Only these three items are connected in this file; the rest of the items map is left to the
    // page and tool command files called below.
    items["mnuWBHelpAdmin"]->signal_activate().connect([this] { mnuWBHelpAdmin_Click(); });
    items["mnuPopupOptions"]->signal_activate().connect([this] { mnuPopupOptions_Click(); });
    items["mnuOptions"]->signal_activate().connect([this] { mnuOptions_Click(); });

    // The page commands (which reach the find and document windows) and the page tools
    // connect their items in files of their own.
    ConnectPageCommands();
    ConnectToolCommands();

    // The menus are shown here, after the other files have added their items, so that those items
    // appear when a menu pops up.
    for (Gtk::Menu* m : {&mnuFile, &mnuNew, &mnuOpen, &mnuEdit, &mnuView, &mnuToolbarState,
                         &mnuTools, &mnuBrowsingTabs, &mnuWBHelp}) {
        m->show_all();
    }
}

// Every band gets small icons with text beside them, and a right-click handler that runs before
// the toolbar's own handler; returning true keeps the toolbar from handling that press itself.
void frmWB::BuildBands() {
    for (auto& band : bands_) {
        band.set_toolbar_style(Gtk::TOOLBAR_BOTH_HORIZ);
        band.set_icon_size(Gtk::ICON_SIZE_MENU);
        band.add_events(Gdk::BUTTON_PRESS_MASK);
        // A right click on any band opens the "Toolbars" menu.
        band.signal_button_press_event().connect(
            [this](GdkEventButton* event) {
                if (event->button != 3) {
                    return false;
                }
                mnuToolbarState.popup_at_pointer(reinterpret_cast<GdkEvent*>(event));
                return true;
            },
            false);
        rebar_.pack_start(band, Gtk::PACK_SHRINK);
    }
    // A drop-down button is a MenuToolButton, and the casts below rely on that. With
    // TOOLBAR_BOTH_HORIZ, set_is_important decides whether the label shows beside the icon. The
    // button goes into buttons_ under its id, replacing any earlier button with that id.
    auto addButton = [this](Band band, int id, const std::string& text,
                            Glib::RefPtr<Gdk::Pixbuf> image, bool dropDown, bool showText) {
        Gtk::ToolButton* button = nullptr;
        if (dropDown) {
            button = Gtk::manage(new Gtk::MenuToolButton());
        } else {
            button = Gtk::manage(new Gtk::ToolButton());
        }
        button->set_label(text);
        button->set_is_important(showText);
        if (image) {
            button->set_icon_widget(*Gtk::manage(new Gtk::Image(image)));
        }
        button->set_tooltip_text(text);
        bands_[band].append(*button);
        buttons_[id] = button;
        return button;
    };

    // Band 0: the menu bar. Every button opens its menu; "View" is there too so that its
    // commands can be reached.
    static const std::pair<int, const char*> kMenuButtons[] = {
        {3000, "File"},          {3001, "Edit"},      {3002, "View"}, {3003, "Tools"},
        {3004, "Browsing Tabs"}, {3005, "Favorites"}, {3006, "Help"}};
    // File goes through OnToolbarCommand and the other menus through pWB_ToolbarButtonDropDown;
    // both pop the menu below the button, and both do nothing while there is no current browser.
    for (const auto& [id, caption] : kMenuButtons) {
        auto* b = addButton(kMenuBand, id, caption, {}, false, true);
        // A structured binding cannot be captured by a lambda in C++17, so the id is copied into a
        // plain local first.
        const int buttonId = id;
        b->signal_clicked().connect([this, buttonId] {
            if (buttonId == 3000) {
                OnToolbarCommand(buttonId);
            } else {
                pWB_ToolbarButtonDropDown(buttonId);
            }
        });
    }

    // Band 1: navigation.
    static const std::tuple<int, const char*, int> kNavButtons[] = {{1000, "Back", 0},
                                                                    {1001, "Forward", 1},
                                                                    {1002, "Stop", 10},
                                                                    {1003, "Refresh", 33},
                                                                    {1004, "Home", 35}};
    // The third value of each entry is the button's index in the image strip.
    for (const auto& [id, caption, image] : kNavButtons) {
        auto* b = addButton(kMainBand, id, caption, ImgStrip(image), false, true);
        const int buttonId = id;
        b->signal_clicked().connect([this, buttonId] { OnToolbarCommand(buttonId); });
    }
    // Back and Forward start disabled until the control reports what its browser can do.
    EnableNavButtons(false, false);

    // Band 2: "Go" with the "Open" menu on its arrow, and the address box.
    auto* go = static_cast<Gtk::MenuToolButton*>(
        addButton(kAddressBand, 2000, "Go", ImgIcon(0), true, true));
    // The "Open" menu already hangs in the File menu, and a menu has one parent: the
    // arrow gets a menu of its own with the same three actions.
    static const char* const kOpenActions[] = {"In same window", "In new window", "In SandBox"};
    // The Go arrow's items call mnuOpenAction_Click with the same indices as File > Open, so both
    // menus act alike.
    for (int i = 0; i < 3; ++i) {
        AddItem(mnuOpenGo_, kOpenActions[i])->signal_activate().connect([this, i] {
            mnuOpenAction_Click(i);
        });
    }
    mnuOpenGo_.show_all();
    go->set_menu(mnuOpenGo_);
    // A click on the button itself navigates to the address box text; only the arrow shows
    // mnuOpenGo_.
    go->signal_clicked().connect([this] { OnToolbarCommand(2000); });
    auto* addressItem = Gtk::manage(new Gtk::ToolItem());
    addressItem->set_expand(true);
    comUrlAddress_.set_hexpand(true);
    addressItem->add(comUrlAddress_);
    bands_[kAddressBand].append(*addressItem);
    // Returning false lets the entry handle the key too; only Return and keypad Enter navigate.
    comUrlAddress_.get_entry()->signal_key_release_event().connect([this](GdkEventKey* event) {
        comUrlAddress_KeyUp(event->keyval);
        return false;
    });
    // changed also fires while the visitor types, when the active row is -1; only choosing an
    // entry of the list gives a row of 0 or more and navigates.
    comUrlAddress_.signal_changed().connect([this] {
        if (comUrlAddress_.get_active_row_number() >= 0) {
            comUrlAddress_Click();
        }
    });
    // A drop on the address box is shown, never followed.
    auto* entry = comUrlAddress_.get_entry();
    entry->drag_dest_set({Gtk::TargetEntry("text/plain"), Gtk::TargetEntry("UTF8_STRING"),
                          Gtk::TargetEntry("text/uri-list")},
                         Gtk::DEST_DEFAULT_ALL, Gdk::ACTION_COPY | Gdk::ACTION_LINK);
    entry->signal_drag_data_received().connect(
        [this, entry](const Glib::RefPtr<Gdk::DragContext>& context, int, int,
                      const Gtk::SelectionData& data, guint, guint time) {
            // Plain text is preferred; a drop that carries only a URI list gives its first URI.
            std::string text = data.get_text();
            if (text.empty() && !data.get_uris().empty()) {
                text = data.get_uris()[0];
            }
            // The drop is finished as failed, so the source deletes nothing, and stopping the
            // emission keeps the entry's default handler from inserting the text; this handler
            // runs first because it is connected with after set to false. The text is then only
            // shown in a message box.
            context->drag_finish(false, false, time);
            g_signal_stop_emission_by_name(entry->gobj(), "drag-data-received");
            comUrlAddress_OLEDragDrop(text.empty() ? nullptr : &text);
        },
        false);

    // Band 3: quick links. The favorites file fills it; without buttons it is hidden and
    // its menu item unchecked. A favorites file that cannot be read costs the band its
    // buttons, never the rest of the window.
    try {
        LoadFavorites();
    } catch (...) {
    }
    // Unchecking the item fires its toggled handler, which hides the band; Form_Load hides it
    // again after show_all.
    if (bands_[kQuickLinkBand].get_n_items() == 0 && mnuToolbarStateAction[3]) {
        mnuToolbarStateAction[3]->set_active(false);
    }

    // Band 4: the browser count with the tab list on its arrow, "Close Current Tab" and
    // the tabs.
    auto* count = static_cast<Gtk::MenuToolButton*>(
        addButton(kTabBand, 1008, BrowserCountText(1), ImgIcon(1), true, true));
    // The menu belongs to the count button; signal_show_menu rebuilds its items from the tabs each
    // time the arrow is about to open it.
    auto* tabList = Gtk::manage(new Gtk::Menu());
    count->set_menu(*tabList);
    count->signal_show_menu().connect([this] { pWB_ToolbarButtonDropDown(1008); });
    count->signal_clicked().connect([this] { OnToolbarCommand(1008); });
    auto* close = addButton(kTabBand, 1009, "Close Current Tab", ImgIcon(3), false, false);
    close->signal_clicked().connect([this] { OnToolbarCommand(1009); });
    auto* tabsItem = Gtk::manage(new Gtk::ToolItem());
    tabsItem->set_expand(true);
    tabsItem->add(tabs_);
    bands_[kTabBand].append(*tabsItem);
    // Tab selections go through FormGuard, so an error while switching tabs is reported and not
    // thrown into GTK.
    tabs_.onSelectionChanged = [this](int index) {
        FormGuard(kForm, "TabCtl_SelChange", [&] { HandleTabSelection(index); });
    };
    // mnuBrowsingTabs_Click runs before the popup, as it does for the toolbar's tab commands, so
    // the menu is updated before it shows.
    tabs_.onRightClick = [this](GdkEventButton* event) {
        mnuBrowsingTabs_Click();
        mnuBrowsingTabs.popup_at_pointer(reinterpret_cast<GdkEvent*>(event));
    };
    // Packed here, before the control step packs the page area, which puts the toolbars above the
    // page; if an earlier part of BuildBands throws, the window has no toolbars.
    layout_.pack_start(rebar_, Gtk::PACK_SHRINK);
}

// Part 0 holds the startup date in local time, taken with the reentrant localtime_r; parts 1 and 2
// start empty, part 3 reads "Ready" and the progress bar is hidden.
void frmWB::BuildStatusBar() {
    std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    status_.SetPartText(0, StartupDateText(local));
    status_.SetPartText(1, "");
    status_.SetPartText(2, "");
    status_.SetPartText(3, "Ready");
    status_.ShowProgress(false);
}

// Each connection binds this window and is kept in controlConnections_, so Form_Unload can cut
// them all before the other windows go; the download events are connected by ConnectDownloads.
void frmWB::ConnectControl() {
    auto& c = control_;
    auto& k = controlConnections_;
    k.push_back(c.BeforeNavigate2.connect(sigc::mem_fun(*this, &frmWB::pWB_BeforeNavigate2)));
    k.push_back(c.DocumentComplete.connect(sigc::mem_fun(*this, &frmWB::pWB_DocumentComplete)));
    k.push_back(c.NavigateError.connect(sigc::mem_fun(*this, &frmWB::pWB_NavigateError)));
    k.push_back(c.TitleChange.connect(sigc::mem_fun(*this, &frmWB::pWB_TitleChange)));
    k.push_back(c.WindowClosing.connect(sigc::mem_fun(*this, &frmWB::pWB_WindowClosing)));
    k.push_back(c.StatusTextChange.connect(sigc::mem_fun(*this, &frmWB::pWB_StatusTextChange)));
    k.push_back(c.ProgressChange.connect(sigc::mem_fun(*this, &frmWB::pWB_ProgressChange)));
    k.push_back(c.CommandStateChange.connect(sigc::mem_fun(*this, &frmWB::pWB_CommandStateChange)));
    k.push_back(c.DownloadBegin.connect(sigc::mem_fun(*this, &frmWB::pWB_DownloadBegin)));
    k.push_back(c.DownloadComplete.connect(sigc::mem_fun(*this, &frmWB::pWB_DownloadComplete)));
    k.push_back(c.SetSecureLockIcon.connect(sigc::mem_fun(*this, &frmWB::pWB_SetSecureLockIcon)));
    k.push_back(c.DocHostShowMessage.connect(sigc::mem_fun(*this, &frmWB::pWB_DocHostShowMessage)));
    k.push_back(c.OnShowScriptError.connect(sigc::mem_fun(*this, &frmWB::pWB_OnShowScriptError)));
    k.push_back(
        c.OnHTTPSecurityProblem.connect(sigc::mem_fun(*this, &frmWB::pWB_OnHTTPSecurityProblem)));
    k.push_back(c.OnWBDrop.connect(sigc::mem_fun(*this, &frmWB::pWB_OnWBDrop)));
    k.push_back(c.NewWindow2.connect(sigc::mem_fun(*this, &frmWB::pWB_NewWindow2)));
    k.push_back(c.NewWindow3.connect(sigc::mem_fun(*this, &frmWB::pWB_NewWindow3)));
    ConnectDownloads();
}

// ---- Tear-down -----------------------------------------------------------------------

void frmWB::Form_Unload() {
    // A second call, for example from the destructor after an earlier direct call, returns here.
    if (unloaded_) {
        return;
    }
    unloaded_ = true;
    // No session ends during the tear-down.
    session_.reset();
    // The control stops reporting to this window first, then the other windows go in
    // their tear-down order.
    for (auto& c : controlConnections_) {
        c.disconnect();
    }
    controlConnections_.clear();
    // Each window in the registry that exists is unloaded or, for the favorite editor and the
    // pop-up blocker, only hidden, in this fixed order.
    AppFormsRegistry& forms = AppForms();
    if (forms.headerView) {
        forms.headerView->Form_Unload();
    }
    if (forms.dlManager) {
        forms.dlManager->Form_Unload();
    }
    if (forms.editFav) {
        forms.editFav->hide();
    }
    // The favorites window saves the favorites file as it goes.
    if (forms.favorites) {
        forms.favorites->Form_Unload();
    }
    if (forms.docInfo) {
        forms.docInfo->Form_Unload();
    }
    if (forms.popUpBlocker) {
        forms.popUpBlocker->hide();
    }
    if (forms.popup) {
        forms.popup->Form_Unload();
    }
    if (forms.sandbox) {
        forms.sandbox->Form_Unload();
    }
    if (forms.popupOptions) {
        forms.popupOptions->Form_Unload();
    }
    if (forms.findText) {
        forms.findText->Form_Unload();
    }
    // Last in the order: the cache window, then the thumbnails.
    UnloadToolWindows();
    // From here on ImgIcon and ImgStrip give empty pixbufs.
    images_.reset();
}

// ---- Commands ------------------------------------------------------------------------

Gtk::ToolButton* frmWB::ToolbarButton(int id) {
    // find and not operator[], so an unknown id gives null without adding an empty entry to
    // buttons_.
    auto it = buttons_.find(id);
    return it == buttons_.end() ? nullptr : it->second;
}

// Any band outside 0 to 4 counts as hidden.
bool frmWB::BandVisible(int band) const {
    return band >= 0 && band < 5 && bands_[static_cast<std::size_t>(band)].get_visible();
}

void frmWB::PopupMenuAt(Gtk::Menu& menu, Gtk::Widget* below) {
    // Focused, never raised: without a window manager a raised kiosk window would cover
    // the open dialogs for good.
    winctl::FocusWindow(*this);
    // The menu opens below the widget only once the widget is realized; otherwise it opens at the
    // pointer, with no triggering event.
    if (below && below->get_realized()) {
        menu.popup_at_widget(below, Gdk::GRAVITY_SOUTH_WEST, Gdk::GRAVITY_NORTH_WEST, nullptr);
    } else {
        menu.popup_at_pointer(nullptr);
    }
}

// Errors are reported under the name pWB_OnWMMessage. Ids 1000 to 1004 are Back, Forward, Stop,
// Refresh and Home on the current browser, 2000 is Go, 1009 closes the current tab and 1008 opens
// the Browsing Tabs menu; any other id is ignored.
void frmWB::OnToolbarCommand(int id) {
    FormGuard(kForm, "pWB_OnWMMessage", [&] {
        // Toolbar commands need a current browser.
        if (currentBrowserId_ < 1) {
            return;
        }
        const BrowserId b = currentBrowserId_;
        switch (id) {
            case 3000:
                PopupMenuAt(mnuFile, ToolbarButton(3000));
                break;
            case 1000:
                control_.GoBack(b);
                break;
            case 1001:
                control_.GoForward(b);
                break;
            case 1002:
                control_.Stop(b);
                break;
            case 1003:
                control_.Refresh(b);
                break;
            case 1004:
                control_.GoHome(b);
                break;
            case 2000:
                NavigateToAddressUrl(true);
                break;
            case 1009:
                mnuBrowserTabAction_Click(0);
                break;
            case 1008:
                mnuBrowsingTabs_Click();
                PopupMenuAt(mnuBrowsingTabs, ToolbarButton(1008));
                break;
            default:
                break;
        }
    });
}

// Opens the menu that belongs to each button, below it. The Favorites menu opens only while the
// favorites window and its menu exist, and 1008 rebuilds the tab list just before its arrow shows
// it.
void frmWB::pWB_ToolbarButtonDropDown(int id) {
    FormGuard(kForm, "pWB_ToolbarButtonDropDown", [&] {
        if (currentBrowserId_ < 1) {
            return;
        }
        Gtk::Widget* button = ToolbarButton(id);
        switch (id) {
            case 3000:
                PopupMenuAt(mnuFile, button);
                break;
            case 3001:
                PopupMenuAt(mnuEdit, button);
                break;
            case 3002:
                PopupMenuAt(mnuView, button);
                break;
            case 3003:
                PopupMenuAt(mnuTools, button);
                break;
            case 3004:
                mnuBrowsingTabs_Click();
                PopupMenuAt(mnuBrowsingTabs, button);
                break;
            case 3005:
                if (AppForms().favorites && AppForms().favorites->FavMenu()) {
                    PopupMenuAt(*AppForms().favorites->FavMenu(), button);
                }
                break;
            case 3006:
                PopupMenuAt(mnuWBHelp, button);
                break;
            case 2000:
                PopupMenuAt(mnuOpenGo_, button);
                break;
            case 1009:
                mnuBrowserTabAction_Click(0);
                break;
            case 1008: {
                // The tab list: one item per tab, in tab order.
                auto* menuButton = dynamic_cast<Gtk::MenuToolButton*>(button);
                Gtk::Menu* menu = menuButton ? menuButton->get_menu() : nullptr;
                if (!menu) {
                    std::string text =
                        "(Unable to create popup menu ) in procedure pWB_ToolbarButtonDropDown "
                        "of Form frmWB";
                    LogAllErrors(text);
                    return;
                }
                // The old items are removed and destroyed before the list is filled again, so it
                // never shows closed or duplicate tabs.
                for (Gtk::Widget* child : menu->get_children()) {
                    menu->remove(*child);
                    delete child;
                }
                for (int i = 0; i < tabs_.Count(); ++i) {
                    auto* item = Gtk::manage(new Gtk::MenuItem(tabs_.Text(i)));
                    // The index is checked again on activation, because tabs can close between the
                    // moment the list is built and the click.
                    item->signal_activate().connect([this, i] {
                        FormGuard(kForm, "pWB_ToolbarButtonDropDown", [&] {
                            if (i < tabs_.Count()) {
                                tabs_.SetSelection(i);
                                HandleTabSelection(i);
                            }
                        });
                    });
                    menu->append(*item);
                }
                menu->show_all();
                break;
            }
            default:
                break;
        }
    });
}

// Flips the band and the check mark together: a checked item gives a hidden band and an unchecked
// item. The set_active also fires the item's toggled handler, which sets the band to the same
// visibility.
void frmWB::mnuToolbarStateAction_Click(int index) {
    FormGuard(kForm, "mnuToolbarStateAction_Click", [&] {
        if (index < 0 || index > 4) {
            return;
        }
        Gtk::CheckMenuItem* item = mnuToolbarStateAction[static_cast<std::size_t>(index)];
        Gtk::Toolbar& band = bands_[static_cast<std::size_t>(kBandOfToolbarItem[index])];
        const bool checked = item->get_active();
        band.set_visible(!checked);
        item->set_active(!checked);
    });
}

// Unlike most commands this needs no current browser: index 0 adds a browser with the start page,
// index 1 one with the address box text when it is not empty, and any other index does nothing.
void frmWB::mnuNewWindow_Click(int index) {
    FormGuard(kForm, "mnuNewWindow_Click", [&] {
        if (index == 0) {
            AddWB(kioskStartUrl_);
        } else if (index == 1) {
            const std::string text = comUrlAddress_.get_entry()->get_text();
            if (!text.empty()) {
                AddWB(text);
            }
        }
    });
}

// Index 0 navigates the current browser, 1 adds a browser for the address and 2 shows the sandbox
// window owned by this one and navigates it when its wbUID is above 0; with an empty address, 1
// and 2 do nothing.
void frmWB::mnuOpenAction_Click(int index) {
    FormGuard(kForm, "mnuOpenAction_Click", [&] {
        if (currentBrowserId_ < 1) {
            return;
        }
        const std::string text = comUrlAddress_.get_entry()->get_text();
        switch (index) {
            case 0:
                NavigateToAddressUrl(false);
                break;
            case 1:
                if (!text.empty()) {
                    AddWB(text);
                }
                break;
            case 2:
                if (frmPopup2* sandbox = text.empty() ? nullptr : SandboxWindow()) {
                    sandbox->ShowOwned(this);
                    if (sandbox->wbUID > 0) {
                        sandbox->Control().Navigate(sandbox->wbUID, text);
                    }
                }
                break;
            default:
                break;
        }
    });
}

// close() raises the delete event, which the constructor's handler stops.
void frmWB::mnuClose_Click() {
    // A close request like any other: refused.
    close();
}

void frmWB::mnuWBHelpAdmin_Click() {
    FormGuard(kForm, "mnuWBHelpAdmin_Click", [&] {
        // The password change while the factory password is in force, the login otherwise.
        if (frmLogin* login = LoginWindow()) {
            login->OpenAdministrative(this);
        }
    });
}

// ---- Address bar ---------------------------------------------------------------------

void frmWB::NavigateToAddressUrl(bool /*addToCombo*/) {
    // addToCombo is ignored, and the address is handed only to NavigateTyped, so nothing is added
    // to the box's list.
    FormGuard(kForm, "NavigateToAddressUrl", [&] {
        if (currentBrowserId_ < 1) {
            return;
        }
        // Typed addresses are not kept: the next visitor must not see them.
        const std::string text = comUrlAddress_.get_entry()->get_text();
        if (!text.empty()) {
            control_.NavigateTyped(currentBrowserId_, text);
        }
    });
}

void frmWB::comUrlAddress_KeyUp(guint keyval) {
    // Both Return keys navigate; any other key release only edits the text.
    if (keyval == GDK_KEY_Return || keyval == GDK_KEY_KP_Enter) {
        NavigateToAddressUrl(true);
    }
}

// Reached only when an entry of the list was chosen, so the active text is that entry's address.
void frmWB::comUrlAddress_Click() {
    FormGuard(kForm, "comUrlAddress_Click", [&] {
        if (currentBrowserId_ < 1) {
            return;
        }
        const std::string text = comUrlAddress_.get_active_text();
        if (!text.empty()) {
            control_.NavigateTyped(currentBrowserId_, text);
        }
    });
}

// A null text, from a drop that carried neither text nor URIs, is shown as "Nothing" in a box with
// only an OK button.
void frmWB::comUrlAddress_OLEDragDrop(const std::string* text) {
    FormGuard(kForm, "comUrlAddress_OLEDragDrop",
              [&] { ShowBox(text ? *text : std::string("Nothing"), mb::kOk, ""); });
}

}  // namespace vz
