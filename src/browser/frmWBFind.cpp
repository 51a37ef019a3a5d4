/*
 * Opens two tool windows from the main window: the find-text window, owned by it, and the
 * document-information window, shown modally only when SetDocumentObject accepts the current
 * browser, with a stop box otherwise.
 */
#include "browser/AppForms.h"
#include "browser/frmWB.h"
#include "core/modMain.h"
#include "tools/DocInfoReport.h"
#include "tools/frmDocInfo.h"
#include "tools/frmFindText.h"

namespace vz {

namespace {
constexpr const char* kForm = "frmWB";
}  // namespace

void frmWB::ShowFindText() {
    FormGuard(kForm, "mnuEditAction_Click", [&] {
        if (frmFindText* find = AppForms().findText) {
            find->ShowOwned(this);
        }
    });
}

void frmWB::DisplayActiveDocInfo() {
    FormGuard(kForm, "DisplayActiveDocInfo", [&] {
        frmDocInfo* info = AppForms().docInfo;
        if (!info || !info->SetDocumentObject(control_, currentBrowserId_)) {
            ShowBox(kNoDocumentText, mb::kOk | mb::kIconStop, "");
            return;
        }
        info->ShowModal(this);
    });
}

}  // namespace vz
