#pragma once

#include <gtkmm/box.h>
#include <gtkmm/checkmenuitem.h>
#include <gtkmm/comboboxtext.h>
#include <gtkmm/menu.h>
#include <gtkmm/menuitem.h>
#include <gtkmm/overlay.h>
#include <gtkmm/toolbar.h>
#include <gtkmm/toolbutton.h>
#include <gtkmm/window.h>

#include <array>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "browser/NavigationPolicy.h"
#include "browser/control/BrowserControl.h"
#include "favorites/FavoritesStore.h"
#include "winctl/ImageLists.h"
#include "winctl/StatusBar.h"
#include "winctl/TabControl.h"

namespace vz {

class frmAbout;
class SessionWatch;

// The kiosk's one browser window: full screen, never closed by the visitor, with its five
// bands (menu bar, main toolbar, address bar, quick links, tabs), the status bar and the
// browser control that holds the browsers of all tabs.
class frmWB : public Gtk::Window, public QuickLinkBar {
  public:
    // The control is the window's browser control; controlWidget is what shows it (none
    // in window tests, where a fake control stands in).
    frmWB(BrowserControl& control, Gtk::Widget* controlWidget,
          const std::filesystem::path& appFolder);
    ~frmWB() override;

    // ---- Load and tear-down --------------------------------------------------------
    void Form_Load();
    void Form_Unload();
    // Full screen on the primary monitor.
    void CoverScreen();

    // ---- Tab set -------------------------------------------------------------------
    void AddWB(const std::string& url);
    void HandleTabSelection(int index);
    void ChangeTabSelection(int lNewIndex);
    void UpdateBrowserTabsTooltips();
    void AdjustTabsToolbarBtn();
    void mnuBrowserTabAction_Click(int index);
    void mnuBrowsingTabs_Click();
    void EnableNavButtons(bool enableBack, bool enableForward);
    // Back and Forward from a browser's entries in the navigation-state lists.
    void EnableNavButtonsFor(BrowserId id);

    // ---- Commands ------------------------------------------------------------------
    // A toolbar button (the command message of a button).
    void OnToolbarCommand(int id);
    // The drop-down part of a toolbar button.
    void pWB_ToolbarButtonDropDown(int id);
    void mnuToolbarStateAction_Click(int index);
    void mnuNewWindow_Click(int index);
    void mnuOpenAction_Click(int index);
    void mnuClose_Click();
    void mnuWBHelpAdmin_Click();

    // ---- Address bar ---------------------------------------------------------------
    void NavigateToAddressUrl(bool addToCombo);
    void comUrlAddress_KeyUp(guint keyval);
    void comUrlAddress_Click();
    void comUrlAddress_OLEDragDrop(const std::string* text);

    // ---- Browser events ------------------------------------------------------------
    void pWB_BeforeNavigate2(BrowserId id, const std::string& url, bool topLevel, bool& cancel);
    void pWB_DocumentComplete(BrowserId id, const std::string& url, bool topLevel);
    void pWB_NavigateError(BrowserId id, const std::string& url, long status, bool& cancel);
    void pWB_TitleChange(BrowserId id, const std::string& title);
    void pWB_WindowClosing(BrowserId id, bool& cancel);
    void pWB_StatusTextChange(BrowserId id, const std::string& text);
    void pWB_ProgressChange(BrowserId id, long progress, long maximum);
    void pWB_CommandStateChange(BrowserId id, long command, bool enable);
    void pWB_DownloadBegin(BrowserId id);
    void pWB_DownloadComplete(BrowserId id);
    void pWB_SetSecureLockIcon(BrowserId id, long level);
    void pWB_DocHostShowMessage(BrowserId id, const std::string& text, const std::string& caption,
                                long type, long& result);
    void pWB_OnShowScriptError(BrowserId id, long line, long character, long code,
                               const std::string& message, const std::string& url,
                               bool& continueRunning);
    void pWB_OnHTTPSecurityProblem(BrowserId id, long problem, long& result);
    void pWB_OnWBDrop(BrowserId id, const std::string& text, long kind);
    void pWB_NewWindow2(BrowserId id, NewWindowTarget& target, bool& cancel);
    void pWB_NewWindow3(BrowserId id, NewWindowTarget& target, bool& cancel, std::uint32_t flags,
                        const std::string& openerUrl, const std::string& url);
    void mnuPopupOptions_Click();
    void mnuOptions_Click();

    // ---- Favorites (frmWBFavorites.cpp) ----------------------------------------------
    // A command of the favorites menu: 3098 "Add to Favorites...", 3099 "Open
    // Favorites...", or a favorite's id, which opens it in the current tab.
    void OnFavoritesCommand(int id);
    // A favorite's address in the current tab. Every address passes the navigation policy
    // there, as a typed one does.
    void OpenFavorite(int id);
    void OpenFavoriteUrl(const std::string& url);
    void AddCurrentPageToFavorites();
    void ShowFavoritesWindow(Gtk::Window* owner);
    // The quick-link band, as the favorites reach it.
    bool HasButton(int commandId) const override;
    int ButtonCount() const override;
    void AddLinkButton(int nodeId, const std::string& caption) override;
    void AddContainerButton(int nodeId, const std::string& caption) override;
    void RemoveButton(int commandId) override;
    bool QuickLinkVisible() override;
    // The quick-link buttons' command ids, in band order (tests read them).
    std::vector<int> QuickLinkIds() const;
    Gtk::ToolButton* QuickLinkButton(int commandId) const;
    // ---- Downloads and headers (frmWBDownloads.cpp) -----------------------------------
    void pWB_FileDownload(BrowserId id, bool activeDocument, bool& cancel);
    void pWB_FileDownloadEx(BrowserId id, long downloadId, FileDownloadExArgs& args);
    void pWB_OnFileDLEndDownload(BrowserId id, long downloadId, const std::string& url);
    void pWB_OnFileDLCancelDownload(BrowserId id, long downloadId, const std::string& url,
                                    long code);
    void pWB_OnFileDLDownloadError(BrowserId id, long downloadId, const std::string& url,
                                   const std::string& error);
    void pWB_OnFileDLResponse(BrowserId id, long downloadId, const std::string& url, long status,
                              const std::string& headers, bool& cancel);
    void pWB_ProtocolHandlerOnBeginTransaction(BrowserId id, const std::string& url,
                                               const std::string& requestHeaders);
    void pWB_ProtocolHandlerOnResponse(BrowserId id, const std::string& url,
                                       const std::string& responseHeaders,
                                       const std::string& redirectedUrl,
                                       const std::string& redirectHeaders);
    void mnuDownloadManager_Click();
    void mnuViewHeaders_Click();
    // Appends an entry to the header viewer while it is visible.
    void LogToHeaderView(const std::string& entry);

    // ---- Page commands, context menu, keys and drop (frmWBPageCommands.cpp,
    // frmWBContextMenu.cpp) ----------------------------------------------------------
    void ConnectPageCommands();
    void mnuEditAction_Click(int index);
    void mnuSave_Click();
    void mnuSaveAsBmp_Click();
    void mnuPageSetup_Click();
    void mnuPrintPreview_Click();
    void mnuPrint_Click();
    void mnuViewCertifictae_Click();
    void mnuReplaceHTMLContent_Click();
    void mnuDocProp_Click();
    // Keys of every browser of the window, filtered by the accelerator options.
    void pWB_OnWBKeyDown(BrowserId id, long keyCode, long modifier, bool& cancel);
    // A right click: the own menu, the engine's standard one or none, by the options.
    void pWB_OnContextMenu(BrowserId id, long contextType, long x, long y,
                           const ContextElement& element, bool& useDefault);
    // Builds the page's own menu; the menus' build calls it once.
    void BuildContextMenu();
    void SetUpCtxMnuAction();
    void mnuWBCtxMnuAction_Click(int index);
    // The page's own menu and its items, index 0 to 15.
    Gtk::Menu mnuWBCtxMnu;
    std::array<Gtk::MenuItem*, 16> mnuWBCtxMnuAction{};
    // The right-clicked element (none after an action) and its kind: 0 link, 1 image,
    // 2 image inside a link, 3 any other element, 4 none.
    std::optional<ContextElement> ctxElement;
    int ctxKind = 4;

    // ---- Find text and document information (frmWBFind.cpp) ---------------------------
    // Shows the find window, modeless, owned by the main window.
    void ShowFindText();
    void DisplayActiveDocInfo();

    // ---- Page tools: cache and cookies, thumbnails, magnifier, about (frmWBTools.cpp) --
    void ConnectToolCommands();
    // View → "Cache and cookies", "Thumbnails", Tools → "Magnifier", Help → "About".
    void mnuCacheCookie_Click();
    void mnuViewThumbs_Click();
    void mnuMagnifier_Click();
    void mnuWBHelpAbout_Click();
    // The browser ids the tabs carry, in tab order.
    std::vector<int> TabBrowserIds();
    // The tool windows' part of the tear-down.
    void UnloadToolWindows();
    // The about box while it is open (made when opened, dropped when closed).
    frmAbout* AboutBox() const { return aboutBox_.get(); }
    std::unique_ptr<frmAbout> aboutBox_;

    // ---- End of a visitor's session (frmWBSession.cpp) ---------------------------------
    // Ends the visitor's session: the other windows, dialogs and menus close, the
    // clipboard empties, what the settings say is removed, and one tab shows the start
    // page (or the auto-start favorites). Called by the idle countdown and by the "End
    // session" button; the work that follows the closing runs once the dialogs' loops have
    // ended.
    void EndVisitorSession();
    // The idle watch (null until the window is loaded).
    SessionWatch* Session() const { return session_.get(); }

    // ---- State other windows and tests read ----------------------------------------
    BrowserControl& Control() { return control_; }
    BrowserId CurrentBrowserId() const { return currentBrowserId_; }
    const std::string& KioskStartUrl() const { return kioskStartUrl_; }
    const std::vector<bool>& CanGoBack() const { return canGoBack_; }
    const std::vector<bool>& CanGoForward() const { return canGoForward_; }
    winctl::TabControl& Tabs() { return tabs_; }
    winctl::StatusBar& Status() { return status_; }
    Gtk::ComboBoxText& comUrlAddress() { return comUrlAddress_; }
    Gtk::ToolButton* ToolbarButton(int id);
    bool BandVisible(int band) const;
    // The menu and tool bands along the top, which other windows must leave in sight.
    Gtk::Widget& Bands() { return rebar_; }
    std::string Caption() const { return get_title(); }

    // Menus, by the names of the design.
    Gtk::Menu mnuFile, mnuNew, mnuOpen, mnuEdit, mnuView, mnuToolbarState, mnuTools,
        mnuBrowsingTabs, mnuWBHelp;
    std::array<Gtk::MenuItem*, 2> mnuNewWindow{};
    std::array<Gtk::MenuItem*, 3> mnuOpenAction{};
    std::array<Gtk::MenuItem*, 6> mnuEditAction{};
    std::array<Gtk::CheckMenuItem*, 5> mnuToolbarStateAction{};
    std::array<Gtk::MenuItem*, 5> mnuBrowserTabAction{};
    // Items whose windows arrive later; present so the menus are complete.
    std::map<std::string, Gtk::MenuItem*> items;

  private:
    // A correct administrator login, asked for before a window that writes the
    // configuration opens.
    bool AdministratorAllows();
    void BuildMenus();
    void BuildBands();
    void BuildStatusBar();
    void ConnectControl();
    // The download and header events and the View menu's two windows.
    void ConnectDownloads();
    void PopupMenuAt(Gtk::Menu& menu, Gtk::Widget* below);
    void RefreshFromBrowser(BrowserId id, bool captionFromLocationName);
    void ResizeNavLists(BrowserId id);
    int ShowBox(const std::string& text, int flags, const std::string& title);
    // The new-window procedure both new-window events share; they differ in the key.
    void DecideNewWindow(const std::string& siteKey, NewWindowTarget& target, bool& cancel);
    Glib::RefPtr<Gdk::Pixbuf> ImgIcon(int index) const;
    // The favorites file into the store, the favorites menu and the quick-link band.
    void LoadFavorites();
    // The first browser and one more tab per auto-start favorite; false when the list is
    // empty and the start page stays.
    bool OpenAutoStartTabs();
    // The first tab of a session in the browser currentBrowserId_: the auto-start
    // favorites, or else the start page.
    void ShowStartTabs();
    // The session part of the load: the idle watch and the "End session" button.
    void StartSessionWatch();
    void HideOtherWindows();
    void FinishVisitorSession();
    void QuickLinkClicked(int commandId);
    void AddQuickLink(int nodeId, const std::string& caption, bool link);
    void FillQuickLinkMenu(Gtk::Menu& menu, const std::vector<FavMenuItem>& items);
    Glib::RefPtr<Gdk::Pixbuf> ImgStrip(int index) const;

    BrowserControl& control_;
    Gtk::Widget* controlWidget_;
    std::filesystem::path appFolder_;
    std::unique_ptr<winctl::ImageLists> images_;
    std::string kioskStartUrl_;
    BrowserId currentBrowserId_ = 0;
    std::vector<bool> canGoBack_;
    std::vector<bool> canGoForward_;
    std::vector<sigc::connection> controlConnections_;
    bool unloaded_ = false;

    Gtk::Box layout_{Gtk::ORIENTATION_VERTICAL};
    Gtk::Box rebar_{Gtk::ORIENTATION_VERTICAL};
    std::array<Gtk::Toolbar, 5> bands_;  // menu bar, main, address, quick links, tab bar
    std::map<int, Gtk::ToolButton*> buttons_;
    Gtk::ComboBoxText comUrlAddress_{true};
    winctl::TabControl tabs_;
    winctl::StatusBar status_;
    Gtk::Box controlPlaceholder_;
    // Holds the page, so that the idle notice can lie over it.
    Gtk::Overlay pageOverlay_;
    std::unique_ptr<SessionWatch> session_;
    Gtk::Menu mnuOpenGo_;
    struct QuickLink {
        int id = 0;
        bool link = true;
        Gtk::ToolButton* button = nullptr;
    };
    std::vector<QuickLink> quickLinks_;
    // The drop-down of the last container button pressed.
    std::unique_ptr<Gtk::Menu> quickLinkMenu_;
};

}  // namespace vz
