#include <gtest/gtest.h>
#include <gtk/gtk.h>

#include "browser/control/kwWB.h"

// Engine tests: real web views on the display that scripts/test provides, drawing in
// software, with nothing kept on disk between tests.
int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    gtk_init(nullptr, nullptr);
    vz::EngineOptions options;
    options.homeAddress = "about:blank";
    options.softwareRendering = true;
    options.sandbox = false;
    vz::ConfigureEngine(options);
    return RUN_ALL_TESTS();
}
