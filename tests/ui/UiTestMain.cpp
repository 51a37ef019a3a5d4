#include <gtest/gtest.h>
#include <gtkmm/main.h>

// Window tests need the toolkit running on the display that scripts/test provides.
int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    int gtkArgc = 1;
    char name[] = "vz_ui_tests";
    char* args[] = {name, nullptr};
    char** gtkArgv = args;
    Gtk::Main kit(gtkArgc, gtkArgv);
    return RUN_ALL_TESTS();
}
