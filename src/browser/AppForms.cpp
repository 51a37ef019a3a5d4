/*
 * Holds the one registry of window pointers and creates the lazily loaded windows on first
 * request. Each accessor names a pointer and its loader. The shared template runs the loader only
 * while that pointer is null, after taking the loader out of the registry.
 */
#include "browser/AppForms.h"

#include <utility>

namespace vz {

AppFormsRegistry& AppForms() {
    static AppFormsRegistry forms;
    return forms;
}

namespace {

// A loader that throws passes its exception to the caller. A loader that leaves the pointer null
// makes every later call return null.
template <class Form>
Form* LoadedOnDemand(Form* AppFormsRegistry::*window,
                     std::function<void()> AppFormsRegistry::*loader) {
    AppFormsRegistry& forms = AppForms();
    if (!(forms.*window) && forms.*loader) {
        // Taken out first: a loader that fails is not tried again at every later event.
        std::function<void()> load = std::move(forms.*loader);
        forms.*loader = nullptr;
        load();
    }
    return AppForms().*window;
}

}  // namespace

frmPopup* PopupWindow() {
    return LoadedOnDemand(&AppFormsRegistry::popup, &AppFormsRegistry::loadPopup);
}

frmPopup2* SandboxWindow() {
    return LoadedOnDemand(&AppFormsRegistry::sandbox, &AppFormsRegistry::loadSandbox);
}

frmDlManager* DownloadManager() {
    return LoadedOnDemand(&AppFormsRegistry::dlManager, &AppFormsRegistry::loadDlManager);
}

frmLogin* LoginWindow() {
    return LoadedOnDemand(&AppFormsRegistry::login, &AppFormsRegistry::loadLogin);
}

frmHeaderView* HeaderViewWindow() {
    return LoadedOnDemand(&AppFormsRegistry::headerView, &AppFormsRegistry::loadHeaderView);
}

frmMagnifier* MagnifierWindow() {
    return LoadedOnDemand(&AppFormsRegistry::magnifier, &AppFormsRegistry::loadMagnifier);
}

}  // namespace vz
