/*
 * Tests command-line parsing and the folder rules built on it. These decide where the application
 * folder, the hive file and the images folder come from, with and without --app-dir and
 * --registry. They also treat the program at /usr/bin/vavivizodure differently from any other
 * copy.
 */
#include "core/CommandLine.h"

#include <gtest/gtest.h>

#include "core/InstallPaths.h"

namespace vz {
namespace {

TEST(CommandLineTest, OptionsAndTheRegCommand) {
    // Options take either a separate value or =value. Everything after reg goes to regArgs
    // unparsed, so the trailing --help does not set help.
    auto cl = ParseCommandLine({"--app-dir", "/srv/k", "--registry=/tmp/h.sqlite", "reg", "query",
                                "HKLM\\Software", "--help"});
    EXPECT_TRUE(cl.error.empty());
    EXPECT_EQ(cl.appDir, std::filesystem::path("/srv/k"));
    EXPECT_EQ(cl.registry, std::filesystem::path("/tmp/h.sqlite"));
    EXPECT_TRUE(cl.reg);
    EXPECT_FALSE(cl.help) << "what follows reg belongs to reg";
    EXPECT_EQ(cl.regArgs, (std::vector<std::string>{"query", "HKLM\\Software", "--help"}));
}

TEST(CommandLineTest, Errors) {
    // A missing or empty option value, an unknown option and any plain argument such as an address
    // each set error.
    EXPECT_FALSE(ParseCommandLine({"--app-dir"}).error.empty());
    EXPECT_FALSE(ParseCommandLine({"--app-dir="}).error.empty());
    EXPECT_FALSE(ParseCommandLine({"--bogus"}).error.empty());
    EXPECT_FALSE(ParseCommandLine({"http://example.com/"}).error.empty());
    EXPECT_TRUE(ParseCommandLine({"--help"}).help);
}

TEST(CommandLineTest, FoldersDefaultToTheProgramsFolder) {
    CommandLine none;
    // Without options, the application folder is the executable's folder and the hive is
    // hklm.sqlite inside it. Given folders are used as written, trailing slash included.
    EXPECT_EQ(ResolveAppFolder(none, "/opt/vz/vavivizodure"), "/opt/vz");
    EXPECT_EQ(ResolveHiveFile(none, "/opt/vz"), "/opt/vz/hklm.sqlite");
    auto cl = ParseCommandLine({"--app-dir", "/srv/k/", "--registry", "/etc/vz.sqlite"});
    EXPECT_EQ(ResolveAppFolder(cl, "/opt/vz/vavivizodure"), "/srv/k/");
    EXPECT_EQ(ResolveHiveFile(cl, "/srv/k"), "/etc/vz.sqlite");
    // ExecutablePath here resolves to the running test binary, not to "x".
    EXPECT_EQ(ExecutablePath("x").filename(), "vz_unit_tests");
    EXPECT_EQ(ResolveImageFolder("/srv/k", "/opt/vz/vavivizodure"), "/srv/k/images");
}

TEST(CommandLineTest, TheInstalledProgramKeepsItsFilesWhereTheSystemWantsThem) {
    EXPECT_STREQ(install::kInstalledBinFolder, "/usr/bin");
    EXPECT_STREQ(install::kInstalledAppFolder, "/var/lib/vavivizodure");
    EXPECT_STREQ(install::kInstalledShareFolder, "/usr/share/vavivizodure");
    const std::filesystem::path installed = "/usr/bin/vavivizodure";
    CommandLine none;
    // Only the exact path /usr/bin/vavivizodure counts as installed. Its data goes to
    // /var/lib/vavivizodure, and its images always come from /usr/share/vavivizodure/images, even
    // with --app-dir.
    EXPECT_TRUE(IsInstalledProgram(installed));
    EXPECT_EQ(ResolveAppFolder(none, installed), "/var/lib/vavivizodure");
    EXPECT_EQ(ResolveHiveFile(none, ResolveAppFolder(none, installed)),
              "/var/lib/vavivizodure/hklm.sqlite");
    EXPECT_EQ(ResolveImageFolder("/var/lib/vavivizodure", installed),
              "/usr/share/vavivizodure/images");
    // --app-dir still decides the application folder; the images stay the installed ones.
    auto cl = ParseCommandLine({"--app-dir", "/srv/k"});
    EXPECT_EQ(ResolveAppFolder(cl, installed), "/srv/k");
    EXPECT_EQ(ResolveImageFolder("/srv/k", installed), "/usr/share/vavivizodure/images");
    // The build tree and any other folder are not the installed program.
    for (const char* other : {"/usr/bin/sub/vavivizodure", "/usr/local/bin/vavivizodure",
                              "/work/build/src/vavivizodure"}) {
        EXPECT_FALSE(IsInstalledProgram(other)) << other;
    }
    EXPECT_FALSE(IsInstalledProgram(ExecutablePath("x")));
}

}  // namespace
}  // namespace vz
