#include <iostream>
#include <string>
#include <vector>

#include "app/Main.h"
#include "browser/control/EngineEnvironment.h"
#include "core/CRegSettings.h"
#include "core/CommandLine.h"
#include "core/Hive.h"
#include "core/ManagedSettings.h"
#include "core/RegCommand.h"

int main(int argc, char** argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
    vz::CommandLine cl = vz::ParseCommandLine(args);
    if (!cl.error.empty()) {
        std::cerr << "vavivizodure: " << cl.error << " (see --help)\n";
        return 2;
    }
    if (cl.help) {
        std::cout << vz::UsageText();
        return 0;
    }
    const auto program = vz::ExecutablePath(argv[0]);
    const auto appFolder = vz::ResolveAppFolder(cl, program);
    const auto hiveFile = vz::ResolveHiveFile(cl, appFolder);
    if (cl.reg) {
        vz::Hive hive(hiveFile);
        return vz::RunRegCommand(hive, cl.regArgs, std::cout, std::cerr, std::cin);
    }
    vz::SetSettingsHiveFile(hiveFile);
    // The fleet's settings come first, before anything reads the hive, so that they win over
    // local changes at every start. The reg command leaves them alone: it shows and changes
    // this kiosk's hive as it is, and must keep working while a managed file is broken.
    vz::ImportManagedSettings(vz::Settings().GetHive(), vz::ResolveManagedFolder(cl), std::cerr);
    vz::ClearDeveloperEnvironment();
    return vz::Main(appFolder, program);
}
