#include "app/Main.h"

#include <glib-unix.h>
#include <glibmm/main.h>
#include <gtkmm/main.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <thread>

#include "browser/AppForms.h"
#include "browser/HomePage.h"
#include "browser/VisitorSession.h"
#include "browser/control/EngineEnvironment.h"
#include "browser/control/kwWB.h"
#include "browser/frmWB.h"
#include "core/CRegSettings.h"
#include "core/CommandLine.h"
#include "core/DataPaths.h"
#include "core/GraphicsAcceleration.h"
#include "core/modMain.h"
#include "downloads/frmDlManager.h"
#include "downloads/frmHeaderView.h"
#include "favorites/frmEditFav.h"
#include "favorites/frmFavorites.h"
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
#include "tools/frmCacheCookies.h"
#include "tools/frmDocInfo.h"
#include "tools/frmFindText.h"
#include "tools/frmMagnifier.h"
#include "tools/frmThumbs.h"
#include "winctl/MessageBox.h"
#include "winctl/WindowManagement.h"

namespace vz {

namespace {

// Start-up has no caller to return to; its failures get a box of their own.
void ReportStartupFailure() {
    std::string text = CurrentErrorText("Main", OwnerKind::Module, "modMain");
    CoreMessageBox(text, mb::kOk | mb::kIconStop | mb::kSystemModal, "FATAL ERROR");
}

// How long the tear-down may take once the system has asked the kiosk to end. A session
// manager waits a few seconds before it kills a program, and whatever the tear-down had
// not saved by then would be lost anyway.
constexpr auto kTearDownLimit = std::chrono::milliseconds(1500);

// The system ends the kiosk, whatever is on screen. A message box, a dialog, a menu or the
// popup prompt runs a nested main loop that Gtk::Main::quit() does not leave, so the process
// ends here, after the main window's tear-down has saved what the unload paths save. This
// runs between two events of the one user-interface thread, so no file is half written at
// this moment; every file the kiosk writes is replaced whole or written in one SQLite
// transaction, so even the watchdog below cannot leave a torn one.
gboolean EndOnSignal(gpointer) {
    static bool ending = false;
    if (ending) {
        return G_SOURCE_REMOVE;
    }
    ending = true;
    std::thread([] {
        std::this_thread::sleep_for(kTearDownLimit);
        std::fflush(nullptr);
        std::_Exit(0);
    }).detach();
    // Nobody is left to answer a box now: errors of the tear-down go to the log only.
    SetMessageBoxHandler([](const std::string&, int, const std::string&) { return 1; });
    if (frmWB* wb = AppForms().wb) {
        IgnoringErrors([&] { wb->Form_Unload(); });
    }
    std::fflush(nullptr);
    std::_Exit(0);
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
    std::unique_ptr<frmThumbs> thumbs;
    std::unique_ptr<frmCacheCookies> cacheCookies;
    std::unique_ptr<frmPopUpBlocker> popUpBlocker;
    std::unique_ptr<frmFavorites> favorites;
    std::unique_ptr<frmEditFav> editFav;
    std::unique_ptr<frmOptions> options;
    std::unique_ptr<frmDocInfo> docInfo;
    std::unique_ptr<frmPopupOptions> popupOptions;
    std::unique_ptr<frmBlockOptions> blockOptions;
    std::unique_ptr<kwWB> popupControl;
    std::unique_ptr<frmPopup> popup;
    std::unique_ptr<kwWB> sandboxControl;
    std::unique_ptr<frmPopup2> sandbox;
    std::unique_ptr<kwWB> control;
    std::unique_ptr<frmWB> wb;
    std::unique_ptr<frmFindText> findText;
    std::unique_ptr<kwWB> dlManagerControl;
    std::unique_ptr<frmDlManager> dlManager;
    std::unique_ptr<frmHeaderView> headerView;
    std::unique_ptr<frmMagnifier> magnifier;
    std::unique_ptr<frmChangePassword> changePassword;
    std::unique_ptr<frmReg> configuration;
    std::unique_ptr<frmLogin> login;
    // In place before any window or box exists, so that the system can end the kiosk at
    // any moment of its start-up too.
    for (int signal : {SIGTERM, SIGINT, SIGHUP}) {
        g_unix_signal_add(signal, EndOnSignal, nullptr);
    }
    try {
        // Bubblewrap's trial runs while the toolkit starts.
        StartWebSandboxProbe();
        const bool softwareRendering = !UseHardwareAcceleration(
            ParseAccelerationSetting(Settings().GetRunSetting(kSettingsKey, kAccelerationValue)),
            ProbeGraphics());
        // The kiosk's own windows draw nothing with GL. Without acceleration the toolkit
        // would still open GLX at start-up to choose its visuals, which on a machine
        // without a GPU loads the software renderer for nothing; an administrator's own
        // GDK_GL stays as it is.
        if (softwareRendering) {
            g_setenv("GDK_GL", "disable", FALSE);
        }
        kit = std::make_unique<Gtk::Main>(argc, argv);
        winctl::InstallCoreMessageBox();
        // Before the first window appears: the kiosk may run without a window manager.
        winctl::InstallWindowManagement();
        EnsureDataFolder(appFolder);
        DataPaths paths = MakeDataPaths(appFolder);
        paths.imageFolder = ResolveImageFolder(appFolder, programPath).string();
        SetPaths(std::move(paths));

        EngineOptions engine;
        engine.dataFolder = Paths().dataFolder;
        engine.homeAddress = KioskHomeUrl();
        engine.sandbox = WebSandboxAvailable();
        engine.softwareRendering = softwareRendering;
        ConfigureEngine(engine);
        SetHangRecoveryTime(
            std::chrono::seconds(LoadVisitorSessionSettings(Settings()).hangRecoverySeconds));
        RegisterPageScheme(kOwnPageScheme, [](const std::string& uri) {
            return HomePageHtml(uri, KioskHomeUrl(), GetDefaultUrl());
        });

        // The windows, in their loading order; each reads what it owns. The options and
        // both copies of the site lists must exist before the main window: it hands the
        // options to its control and checks the first page against the block copy.
        AppFormsRegistry& forms = AppForms();
        thumbs = std::make_unique<frmThumbs>();
        thumbs->Form_Load();
        forms.thumbs = thumbs.get();
        cacheCookies = std::make_unique<frmCacheCookies>();
        cacheCookies->Form_Load();
        forms.cacheCookies = cacheCookies.get();
        popUpBlocker = std::make_unique<frmPopUpBlocker>();
        forms.popUpBlocker = popUpBlocker.get();
        // The favorites window holds the favorites; the main window's load reads the file
        // into it. The add/edit dialog works on them.
        favorites = std::make_unique<frmFavorites>();
        favorites->Form_Load();
        forms.favorites = favorites.get();
        editFav = std::make_unique<frmEditFav>(*favorites);
        favorites->SetEditDialog(editFav.get());
        forms.editFav = editFav.get();
        options = std::make_unique<frmOptions>(Paths().options, Paths().appFolder);
        options->Form_Load();
        forms.options = options.get();
        docInfo = std::make_unique<frmDocInfo>();
        docInfo->Form_Load();
        forms.docInfo = docInfo.get();
        popupOptions = std::make_unique<frmPopupOptions>();
        popupOptions->Form_Load();
        forms.popupOptions = popupOptions.get();
        blockOptions = std::make_unique<frmBlockOptions>();
        blockOptions->Form_Load();
        forms.blockOptions = blockOptions.get();
        // The popup and sandbox windows come when a new window or a command first needs
        // them: each one's browser would start a web process before the first page.
        forms.loadPopup = [&popupControl, &popup] {
            popupControl = std::make_unique<kwWB>();
            popup = std::make_unique<frmPopup>(*popupControl, Glib::wrap(popupControl->Widget()));
            popup->Form_Load();
            AppForms().popup = popup.get();
        };
        forms.loadSandbox = [&sandboxControl, &sandbox] {
            sandboxControl = std::make_unique<kwWB>();
            sandbox =
                std::make_unique<frmPopup2>(*sandboxControl, Glib::wrap(sandboxControl->Widget()));
            sandbox->Form_Load();
            AppForms().sandbox = sandbox.get();
        };
        control = std::make_unique<kwWB>();
        wb = std::make_unique<frmWB>(*control, Glib::wrap(control->Widget()), appFolder);
        forms.wb = wb.get();
        // The download manager is created when first asked for, and loaded when first
        // shown. The others exist now so that the main window's tear-down reaches them.
        forms.loadDlManager = [&dlManagerControl, &dlManager] {
            dlManagerControl = std::make_unique<kwWB>();
            dlManager = std::make_unique<frmDlManager>(
                *dlManagerControl, Glib::wrap(dlManagerControl->Widget()), Paths().downloadList,
                Paths().downloadLastRename);
            AppForms().dlManager = dlManager.get();
        };
        forms.loadHeaderView = [&headerView] {
            headerView = std::make_unique<frmHeaderView>();
            AppForms().headerView = headerView.get();
        };
        forms.loadMagnifier = [&magnifier] {
            magnifier = std::make_unique<frmMagnifier>();
            AppForms().magnifier = magnifier.get();
        };
        winctl::SetMainWindow(wb.get(), &wb->Bands());
        // The lockdown acts on this session's display, with the kiosk window holding the
        // keyboard while the system keys are disabled.
        SetLockdown(MakeLockdownForThisSession(wb->gobj()));
        // The administration windows come when the administrator first asks for them.
        forms.loadLogin = [&changePassword, &configuration, &login, programPath] {
            changePassword = std::make_unique<frmChangePassword>();
            configuration = std::make_unique<frmReg>(programPath.string());
            login = std::make_unique<frmLogin>(*changePassword, *configuration);
            AppForms().login = login.get();
        };
        wb->Form_Load();
        // The find window comes last: it fills every keyword box, the favorites window's
        // and the document window's included, from the keyword file.
        findText = std::make_unique<frmFindText>(*wb);
        findText->Form_Load();
        forms.findText = findText.get();
        wb->show();
        // A damaged settings file is reported once the kiosk is on screen: the kiosk runs
        // from the last good copy (or the built-in settings) and saves nothing, and it
        // serves its start page meanwhile instead of waiting for someone to answer.
        Glib::signal_idle().connect_once([] { ReportDamagedSettings(); });
    } catch (...) {
        ReportStartupFailure();
        if (!wb) {
            return 1;
        }
    }

    Gtk::Main::run();
    AppForms() = AppFormsRegistry{};
    // The lockdown stays as it is in the shell; only our handle on the window goes.
    SetLockdown(nullptr);
    return 0;
}

}  // namespace vz
