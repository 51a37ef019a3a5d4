#include <gtest/gtest.h>
#include <gtk/gtk.h>

#include <gtkmm/main.h>

#include "browser/HomePage.h"
#include "browser/control/kwWB.h"
#include "kiosk/Timers.h"

// Engine tests: real web views on the display that scripts/test provides, drawing in
// software, with nothing kept on disk between tests.
int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    // gtkmm as well: the windows of the program take part in some of these tests.
    int gtkArgc = 1;
    char name[] = "vz_engine_tests";
    char* args[] = {name, nullptr};
    char** gtkArgv = args;
    Gtk::Main kit(gtkArgc, gtkArgv);
    vz::EngineOptions options;
    options.homeAddress = "about:blank";
    options.softwareRendering = true;
    options.sandbox = false;
    vz::ConfigureEngine(options);
    vz::RegisterPageScheme("vaviv", [](const std::string& uri) {
        return vz::HomePageHtml(uri, vz::KioskHomeUrl(), "");
    });
    return RUN_ALL_TESTS();
}
