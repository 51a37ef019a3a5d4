#pragma once

#include <functional>

namespace vz {

class frmWB;
class frmPopup;
class frmPopup2;
class frmPopUpBlocker;
class frmPopupOptions;
class frmBlockOptions;
class frmOptions;
class frmLogin;
class frmFavorites;
class frmEditFav;
class frmDlManager;
class frmHeaderView;
class frmThumbs;
class frmCacheCookies;
class frmMagnifier;
class frmFindText;
class frmDocInfo;

// The program's windows that others reach by name, set by start-up as each is loaded
// (null until then; window tests set the ones they need).
struct AppFormsRegistry {
    frmWB* wb = nullptr;
    frmPopup* popup = nullptr;
    frmPopup2* sandbox = nullptr;
    frmPopUpBlocker* popUpBlocker = nullptr;
    frmPopupOptions* popupOptions = nullptr;
    frmBlockOptions* blockOptions = nullptr;
    frmOptions* options = nullptr;
    frmLogin* login = nullptr;
    frmFavorites* favorites = nullptr;
    frmEditFav* editFav = nullptr;
    frmDlManager* dlManager = nullptr;
    frmHeaderView* headerView = nullptr;
    frmThumbs* thumbs = nullptr;
    frmCacheCookies* cacheCookies = nullptr;
    frmMagnifier* magnifier = nullptr;
    frmFindText* findText = nullptr;
    frmDocInfo* docInfo = nullptr;
    // Windows that start-up leaves to be created on first use, each by its loader, which
    // sets the window's pointer above. Their browsers would otherwise each start a web
    // process before the kiosk has shown its first page, for a popup or a download that
    // may never come; the login (with the password and configuration windows behind it),
    // the header viewer and the magnifier are only widgets, but nobody may ever open them
    // and building them is start-up time. Each loader runs at most once.
    std::function<void()> loadPopup;
    std::function<void()> loadSandbox;
    std::function<void()> loadDlManager;
    std::function<void()> loadLogin;
    std::function<void()> loadHeaderView;
    std::function<void()> loadMagnifier;
};

AppFormsRegistry& AppForms();

// The windows above that start-up leaves to their loaders, created now if they are not
// yet; null when there is no such window. The tear-down, and whatever only serves a window
// that is open, reads the pointers themselves, so that it never creates a window only to
// unload it.
frmPopup* PopupWindow();
frmPopup2* SandboxWindow();
frmDlManager* DownloadManager();
frmLogin* LoginWindow();
frmHeaderView* HeaderViewWindow();
frmMagnifier* MagnifierWindow();

}  // namespace vz
