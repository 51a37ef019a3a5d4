#include "app/Main.h"

#include <glib-unix.h>
#include <gtkmm/main.h>

#include <csignal>
#include <memory>

#include "browser/AppForms.h"
#include "browser/HomePage.h"
#include "browser/control/EngineEnvironment.h"
#include "browser/control/kwWB.h"
#include "browser/frmWB.h"
#include "core/DataPaths.h"
#include "core/modMain.h"
#include "kiosk/Lockdown.h"
#include "kiosk/Timers.h"
#include "kiosk/X11Lockdown.h"
#include "kiosk/frmChangePassword.h"
#include "kiosk/frmLogin.h"
#include "kiosk/frmReg.h"
#include "options/frmOptions.h"
#include "popups/frmPopUpBlocker.h"
#include "popups/frmPopup.h"
#include "popups/frmPopup2.h"
#include "popups/frmPopupOptions.h"
#include "winctl/MessageBox.h"
#include "winctl/WindowManagement.h"

namespace vz {

namespace {

// Start-up has no caller to return to; its failures get a box of their own.
void ReportStartupFailure() {
    std::string text = CurrentErrorText("Main", OwnerKind::Module, "modMain");
    CoreMessageBox(text, mb::kOk | mb::kIconStop | mb::kSystemModal, "FATAL ERROR");
}

}  // namespace

int Main(const std::filesystem::path& appFolder, const std::filesystem::path& programPath) {
    // The toolkit gets no arguments of ours: the command line was parsed already.
    int argc = 1;
    char name[] = "vavivizodure";
    char* args[] = {name, nullptr};
    char** argv = args;
    // Declared in loading order, so that they go in the reverse order at the end.
    std::unique_ptr<Gtk::Main> kit;
    std::unique_ptr<frmPopUpBlocker> popUpBlocker;
    std::unique_ptr<frmOptions> options;
    std::unique_ptr<frmPopupOptions> popupOptions;
    std::unique_ptr<frmBlockOptions> blockOptions;
    std::unique_ptr<kwWB> popupControl;
    std::unique_ptr<frmPopup> popup;
    std::unique_ptr<kwWB> sandboxControl;
    std::unique_ptr<frmPopup2> sandbox;
    std::unique_ptr<kwWB> control;
    std::unique_ptr<frmWB> wb;
    std::unique_ptr<frmChangePassword> changePassword;
    std::unique_ptr<frmReg> configuration;
    std::unique_ptr<frmLogin> login;
    try {
        kit = std::make_unique<Gtk::Main>(argc, argv);
        winctl::InstallCoreMessageBox();
        // Before the first window appears: the kiosk may run without a window manager.
        winctl::InstallWindowManagement();
        EnsureDataFolder(appFolder);
        SetPaths(MakeDataPaths(appFolder));

        EngineOptions engine;
        engine.dataFolder = Paths().dataFolder;
        engine.homeAddress = KioskHomeUrl();
        engine.sandbox = WebSandboxAvailable();
        ConfigureEngine(engine);
        RegisterPageScheme(kOwnPageScheme, [](const std::string& uri) {
            return HomePageHtml(uri, KioskHomeUrl(), GetDefaultUrl());
        });

        // The windows, in their loading order; each reads what it owns. The options and
        // both copies of the site lists must exist before the main window: it hands the
        // options to its control and checks the first page against the block copy.
        AppFormsRegistry& forms = AppForms();
        popUpBlocker = std::make_unique<frmPopUpBlocker>();
        forms.popUpBlocker = popUpBlocker.get();
        options = std::make_unique<frmOptions>(Paths().options, Paths().appFolder);
        options->Form_Load();
        forms.options = options.get();
        popupOptions = std::make_unique<frmPopupOptions>();
        popupOptions->Form_Load();
        forms.popupOptions = popupOptions.get();
        blockOptions = std::make_unique<frmBlockOptions>();
        blockOptions->Form_Load();
        forms.blockOptions = blockOptions.get();
        popupControl = std::make_unique<kwWB>();
        popup = std::make_unique<frmPopup>(*popupControl, Glib::wrap(popupControl->Widget()));
        popup->Form_Load();
        forms.popup = popup.get();
        sandboxControl = std::make_unique<kwWB>();
        sandbox =
            std::make_unique<frmPopup2>(*sandboxControl, Glib::wrap(sandboxControl->Widget()));
        sandbox->Form_Load();
        forms.sandbox = sandbox.get();
        control = std::make_unique<kwWB>();
        wb = std::make_unique<frmWB>(*control, Glib::wrap(control->Widget()), appFolder);
        forms.wb = wb.get();
        winctl::SetMainWindow(wb.get(), &wb->Bands());
        // The lockdown acts on this session's display, with the kiosk window holding the
        // keyboard while the system keys are disabled.
        SetLockdown(MakeLockdownForThisSession(wb->gobj()));
        // The administration windows are created now and shown on demand.
        changePassword = std::make_unique<frmChangePassword>();
        configuration = std::make_unique<frmReg>(programPath.string());
        login = std::make_unique<frmLogin>(*changePassword, *configuration);
        forms.login = login.get();
        wb->Form_Load();
        wb->show();
    } catch (...) {
        ReportStartupFailure();
        if (!wb) {
            return 1;
        }
    }

    // The system ends the kiosk; the main window's tear-down runs first, then the
    // process ends normally.
    for (int signal : {SIGTERM, SIGINT, SIGHUP}) {
        g_unix_signal_add(
            signal,
            [](gpointer data) -> gboolean {
                static_cast<frmWB*>(data)->Form_Unload();
                Gtk::Main::quit();
                return G_SOURCE_REMOVE;
            },
            wb.get());
    }
    Gtk::Main::run();
    AppForms() = AppFormsRegistry{};
    // The lockdown stays as it is in the shell; only our handle on the window goes.
    SetLockdown(nullptr);
    return 0;
}

}  // namespace vz
