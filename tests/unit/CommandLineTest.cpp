#include "core/CommandLine.h"

#include <gtest/gtest.h>

namespace vz {
namespace {

TEST(CommandLineTest, OptionsAndTheRegCommand) {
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
    EXPECT_FALSE(ParseCommandLine({"--app-dir"}).error.empty());
    EXPECT_FALSE(ParseCommandLine({"--app-dir="}).error.empty());
    EXPECT_FALSE(ParseCommandLine({"--bogus"}).error.empty());
    EXPECT_FALSE(ParseCommandLine({"http://example.com/"}).error.empty());
    EXPECT_TRUE(ParseCommandLine({"--help"}).help);
}

TEST(CommandLineTest, FoldersDefaultToTheProgramsFolder) {
    CommandLine none;
    EXPECT_EQ(ResolveAppFolder(none, "/opt/vz/vavivizodure"), "/opt/vz");
    EXPECT_EQ(ResolveHiveFile(none, "/opt/vz"), "/opt/vz/hklm.sqlite");
    auto cl = ParseCommandLine({"--app-dir", "/srv/k/", "--registry", "/etc/vz.sqlite"});
    EXPECT_EQ(ResolveAppFolder(cl, "/opt/vz/vavivizodure"), "/srv/k/");
    EXPECT_EQ(ResolveHiveFile(cl, "/srv/k"), "/etc/vz.sqlite");
    EXPECT_EQ(ExecutablePath("x").filename(), "vz_unit_tests");
}

}  // namespace
}  // namespace vz
