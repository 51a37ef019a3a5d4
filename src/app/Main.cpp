#include "app/Main.h"

#include <glib-unix.h>
#include <gtkmm/main.h>

#include <csignal>
#include <memory>

#include "browser/HomePage.h"
#include "browser/control/EngineEnvironment.h"
#include "browser/control/kwWB.h"
#include "browser/frmWB.h"
#include "core/DataPaths.h"
#include "core/modMain.h"
#include "kiosk/Timers.h"
#include "popups/BlockCopy.h"
#include "winctl/MessageBox.h"

namespace vz {

namespace {

// Start-up has no caller to return to; its failures get a box of their own.
void ReportStartupFailure() {
    long number = kErrInvalidCall;
    std::string description;
    try {
        throw;
    } catch (const VbError& e) {
        number = e.number;
        description = e.description;
    } catch (const std::exception& e) {
        description = e.what();
    } catch (...) {
        description = "Unknown error";
    }
    std::string text =
        FormatErrorText(number, description, "Main", OwnerKind::Module, "modMain");
    CoreMessageBox(text, mb::kOk | mb::kIconStop | mb::kSystemModal, "FATAL ERROR");
}

}  // namespace

int Main(const std::filesystem::path& appFolder) {
    // The toolkit gets no arguments of ours: the command line was parsed already.
    int argc = 1;
    char name[] = "vavivizodure";
    char* args[] = {name, nullptr};
    char** argv = args;
    std::unique_ptr<Gtk::Main> kit;
    std::unique_ptr<kwWB> control;
    std::unique_ptr<frmWB> wb;
    try {
        kit = std::make_unique<Gtk::Main>(argc, argv);
        winctl::InstallCoreMessageBox();
        EnsureDataFolder(appFolder);
        SetPaths(MakeDataPaths(appFolder));

        // The windows, in their loading order; each reads what it owns. The block copy of
        // the site lists stands where the block-list editor will be loaded.
        LoadBlockCopy(Paths());

        EngineOptions engine;
        engine.dataFolder = Paths().dataFolder;
        engine.homeAddress = KioskHomeUrl();
        engine.sandbox = WebSandboxAvailable();
        ConfigureEngine(engine);
        RegisterPageScheme(kOwnPageScheme, [](const std::string& uri) {
            return HomePageHtml(uri, KioskHomeUrl(), GetDefaultUrl());
        });
        control = std::make_unique<kwWB>();
        wb = std::make_unique<frmWB>(*control, Glib::wrap(control->Widget()), appFolder);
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
    wb.reset();
    control.reset();
    return 0;
}

}  // namespace vz
