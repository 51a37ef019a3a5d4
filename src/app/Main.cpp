#include "app/Main.h"

#include <gtkmm/main.h>

#include "core/DataPaths.h"
#include "core/modMain.h"
#include "winctl/MessageBox.h"

namespace vz {

int Main(const std::filesystem::path& appFolder) {
    try {
        // The toolkit gets no arguments of ours: the command line was parsed already.
        int argc = 1;
        char name[] = "vavivizodure";
        char* args[] = {name, nullptr};
        char** argv = args;
        Gtk::Main kit(argc, argv);
        winctl::InstallCoreMessageBox();
        EnsureDataFolder(appFolder);
        SetPaths(MakeDataPaths(appFolder));
        return 0;
    } catch (...) {
        // Start-up has no caller to return to; its failures get their own box.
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
        std::string text = FormatErrorText(number, description, "Main", OwnerKind::Module,
                                           "modMain");
        CoreMessageBox(text, mb::kOk | mb::kIconStop | mb::kSystemModal, "FATAL ERROR");
        return 1;
    }
}

}  // namespace vz
