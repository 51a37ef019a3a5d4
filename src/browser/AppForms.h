#pragma once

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
};

AppFormsRegistry& AppForms();

}  // namespace vz
