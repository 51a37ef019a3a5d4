#include <gtest/gtest.h>
#include <gtkmm/main.h>

#include "winctl/WindowManagement.h"

// Window tests need the toolkit running on the display that scripts/test provides. The
// display has no window manager, so the windows are looked after as the program looks
// after them.
int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    int gtkArgc = 1;
    char name[] = "vz_ui_tests";
    char* args[] = {name, nullptr};
    char** gtkArgv = args;
    Gtk::Main kit(gtkArgc, gtkArgv);
    vz::winctl::InstallWindowManagement();
    return RUN_ALL_TESTS();
}
