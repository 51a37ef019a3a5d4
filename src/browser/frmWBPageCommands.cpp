// The main window's commands on the current page (File, Edit, View and Tools), the keys
// its pages may have and what is dropped on them. The page's own right-click menu is in
// frmWBContextMenu.cpp.

#include <gdkmm/cursor.h>
#include <gdkmm/window.h>

#include <filesystem>

#include "browser/AppForms.h"
#include "browser/PageCommandRules.h"
#include "browser/PageHandlers.h"
#include "browser/frmWB.h"
#include "core/modMain.h"
#include "options/frmOptions.h"
#include "winctl/InputBox.h"
#include "winctl/MessageBox.h"

namespace vz {

namespace {

// The form name handed to each FormGuard call in this file.
constexpr const char* kForm = "frmWB";

// The accelerator check boxes as the options window holds them; its defaults while there
// is none.
AcceleratorChecks CurrentAcceleratorChecks() {
    // Built once, on the first call, so keys are judged by the default check boxes until an
    // options window exists.
    static const OptionsModel defaults = OptionsModel::Defaults();
    const OptionsModel& model = AppForms().options ? AppForms().options->Model() : defaults;
    AcceleratorChecks checks{};
    // Slot i reads check box i of "chkAccelKeys", so the array's size decides how many boxes are
    // read.
    for (std::size_t i = 0; i < checks.size(); ++i) {
        checks[i] = model.Checked("chkAccelKeys", static_cast<int>(i));
    }
    return checks;
}

// The hourglass over a window while a long command runs, put back however it ends.
class BusyPointer {
  public:
    // get_window() is null until the window is realized; then no pointer is set. The flush puts
    // the watch on screen before the long call holds up the main loop.
    explicit BusyPointer(Gtk::Window& window) : window_(window.get_window()) {
        if (window_) {
            window_->set_cursor(Gdk::Cursor::create(window_->get_display(), Gdk::WATCH));
            window_->get_display()->flush();
        }
    }
    ~BusyPointer() {
        if (window_) {
            // With no argument the window goes back to its default pointer.
            window_->set_cursor();
        }
    }
    // Copying is deleted so the pointer is put back exactly once.
    BusyPointer(const BusyPointer&) = delete;
    BusyPointer& operator=(const BusyPointer&) = delete;

  private:
    Glib::RefPtr<Gdk::Window> window_;
};

}  // namespace

void frmWB::ConnectPageCommands() {
    // Edit items 0 to 5 are connected with their index, except 4.
    for (int i = 0; i < 6; ++i) {
        if (i == 4) {
            continue;  // the separator
        }
        mnuEditAction[static_cast<std::size_t>(i)]->signal_activate().connect(
            [this, i] { mnuEditAction_Click(i); });
    }
    const std::pair<const char*, void (frmWB::*)()> kItems[] = {
        {"mnuSave", &frmWB::mnuSave_Click},
        {"mnuSaveAsBmp", &frmWB::mnuSaveAsBmp_Click},
        {"mnuPageSetup", &frmWB::mnuPageSetup_Click},
        {"mnuPrintPreview", &frmWB::mnuPrintPreview_Click},
        {"mnuPrint", &frmWB::mnuPrint_Click},
        {"mnuViewCertifictae", &frmWB::mnuViewCertifictae_Click},
        {"mnuReplaceHTMLContent", &frmWB::mnuReplaceHTMLContent_Click},
        {"mnuDocProp", &frmWB::mnuDocProp_Click},
    };
    // A name not found in items, or mapped to null, leaves that command unconnected.
    for (const auto& [name, handler] : kItems) {
        if (auto it = items.find(name); it != items.end() && it->second) {
            it->second->signal_activate().connect(sigc::mem_fun(*this, handler));
        }
    }
    // Both connections join controlConnections_ with the download ones.
    controlConnections_.push_back(
        control_.OnWBKeyDown.connect(sigc::mem_fun(*this, &frmWB::pWB_OnWBKeyDown)));
    controlConnections_.push_back(
        control_.OnContextMenu.connect(sigc::mem_fun(*this, &frmWB::pWB_OnContextMenu)));
    // The context menu is built last, after the context-menu signal is connected.
    BuildContextMenu();
}

// ---- Edit ------------------------------------------------------------------------------

void frmWB::mnuEditAction_Click(int index) {
    FormGuard(kForm, "mnuEditAction_Click", [&] {
        // Index 5 opens the find window even with no current browser; every other index needs one.
        if (index == 5) {
            ShowFindText();
            return;
        }
        if (currentBrowserId_ < 1) {
            return;
        }
        switch (index) {
            case 0:
                control_.SelectAll(currentBrowserId_);
                break;
            case 1:
                control_.Paste(currentBrowserId_);
                break;
            case 2:
                control_.Copy(currentBrowserId_);
                break;
            case 3:
                control_.Cut(currentBrowserId_);
                break;
            // Index 4 never arrives, because it is never connected.
            default:
                break;
        }
    });
}

// ---- File ------------------------------------------------------------------------------

void frmWB::mnuSave_Click() {
    FormGuard(kForm, "mnuSave_Click", [&] {
        // The kiosk's own save dialog: a name in the download folder, no browsing.
        if (currentBrowserId_ >= 1) {
            // The current page is saved with SavePageToDownloadFolder when a browser is current.
            SavePageToDownloadFolder(this, control_, currentBrowserId_);
        }
    });
}

void frmWB::mnuSaveAsBmp_Click() {
    FormGuard(kForm, "mnuSaveAsBmp_Click", [&] {
        // Whatever is answered, BitmapFileName turns it into the name of the file.
        const std::string answer =
            winctl::ShowInputBox("Enter a filename", this, "File Name", "Bitmap name");
        // Whatever was typed, the file lands in the application folder itself.
        const std::string path = (appFolder_ / BitmapFileName(answer)).string();
        bool saved = false;
        {
            // The braces end the busy pointer before any message box appears.
            BusyPointer busy(*this);
            saved = control_.SaveAsBitmap(currentBrowserId_, path);
        }
        // "Done" for a file that was never written would send someone looking for it.
        if (saved) {
            ShowBox("Done", mb::kOk, "");
        } else {
            ShowBox("The page could not be saved as a bitmap.", mb::kOk | mb::kIconStop, "");
        }
    });
}

void frmWB::mnuPageSetup_Click() {
    FormGuard(kForm, "mnuPageSetup_Click", [&] {
        if (currentBrowserId_ >= 1) {
            control_.PageSetup(currentBrowserId_);
        }
    });
}

void frmWB::mnuPrintPreview_Click() {
    FormGuard(kForm, "mnuPrintPreview_Click", [&] {
        if (currentBrowserId_ >= 1) {
            control_.PrintPreview(currentBrowserId_);
        }
    });
}

void frmWB::mnuPrint_Click() {
    FormGuard(kForm, "mnuPrint_Click", [&] {
        if (currentBrowserId_ >= 1) {
            control_.Print(currentBrowserId_);
        }
    });
}

// ---- View and Tools ----------------------------------------------------------------------

void frmWB::mnuViewCertifictae_Click() {
    FormGuard(kForm, "mnuViewCertifictae_Click", [&] {
        if (currentBrowserId_ >= 1) {
            control_.ShowCertificate(currentBrowserId_);
        }
    });
}

void frmWB::mnuDocProp_Click() {
    FormGuard(kForm, "mnuDocProp_Click", [&] { DisplayActiveDocInfo(); });
}

void frmWB::mnuReplaceHTMLContent_Click() {
    FormGuard(kForm, "mnuReplaceHTMLContent_Click", [&] {
        if (currentBrowserId_ >= 1) {
            // The current page is replaced with ReplacementHtml, with kReplacementBaseUrl as its
            // base.
            control_.LoadHtml(currentBrowserId_, ReplacementHtml(), kReplacementBaseUrl);
        }
    });
}

// ---- Keys and drop -------------------------------------------------------------------------

void frmWB::pWB_OnWBKeyDown(BrowserId, long keyCode, long modifier, bool& cancel) {
    FormGuard(kForm, "pWB_OnWBKeyDown", [&] {
        // The modifier, the key code and the current check boxes decide; on Pass cancel is left
        // untouched and the page gets the key.
        const KeyVerdict verdict = JudgeAccelerator(modifier, keyCode, CurrentAcceleratorChecks());
        if (verdict == KeyVerdict::Pass) {
            return;
        }
        // Every other verdict swallows the key, including any that reach the default branch and do
        // nothing.
        cancel = true;
        switch (verdict) {
            case KeyVerdict::ShowFind:
                ShowFindText();
                break;
            case KeyVerdict::NewTabOnStartUrl:
                AddWB(kioskStartUrl_);
                break;
            case KeyVerdict::NewTabOnCurrent:
                // An empty current address opens no tab, though the key is still swallowed.
                if (currentBrowserId_ >= 1) {
                    const std::string url = control_.LocationURL(currentBrowserId_);
                    if (!url.empty()) {
                        AddWB(url);
                    }
                }
                break;
            default:
                break;
        }
    });
}

void frmWB::pWB_OnWBDrop(BrowserId, const std::string& text, long kind) {
    FormGuard(kForm, "pWB_OnWBDrop", [&] {
        // The address goes through the navigation policy like any other.
        if (kind == 2 && currentBrowserId_ >= 1) {
            control_.Navigate(currentBrowserId_, text);
        }
    });
}

}  // namespace vz
