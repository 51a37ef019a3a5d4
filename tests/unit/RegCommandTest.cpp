/*
 * Unit tests for the registry command and the .reg script format it reads and writes, all run
 * against a Hive stored in an SQLite file in a temporary folder. The RegCommandTest fixture owns
 * one hive file, hklm.sqlite. Its Run helper feeds a command line plus typed answers through
 * RunRegCommand and captures the status, standard output and standard error for exact comparison.
 * Later tests go below the command to BuildRegText, EncodeRegFile and ImportRegFile. They check
 * that export and import round-trip byte for byte, that a faulty script writes nothing, and that a
 * damaged hive is read from its last good copy while writes are refused.
 */
#include "core/RegCommand.h"

#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <iterator>
#include <sstream>

#include "TempDir.h"
#include "core/RegFile.h"
#include "core/TextCodec.h"

namespace vz {
namespace {

constexpr const char* kTimerKey = "Software\\Kestralwick\\KestralwickTimer";
// Exact message texts the command prints; tests compare whole streams against them, the trailing
// newline included.
constexpr const char* kInvalidSyntax =
    "ERROR: Invalid syntax. Type \"vavivizodure reg /?\" for usage.\n";
constexpr const char* kNotFound =
    "ERROR: The system was unable to find the specified registry key or value.\n";
constexpr const char* kSuccess = "The operation completed successfully.\n";
constexpr const char* kCanceled = "The operation was canceled by the user.\n";

// Copies the characters as they are, with no terminating NUL, so the tests can build string values
// that lack one.
Bytes B(std::string_view s) {
    return Bytes(s.begin(), s.end());
}

// The program's own shape of a REG_SZ: the text and one NUL.
Bytes Sz(std::string_view s) {
    Bytes b = B(s);
    b.push_back(0);
    return b;
}

// Turns each LF into CRLF so an expected export can be written with plain line breaks; a CR
// already in the text is not looked at.
std::string Crlf(std::string_view text) {
    std::string out;
    for (const char c : text) {
        if (c == '\n') {
            out += '\r';
        }
        out += c;
    }
    return out;
}

std::string ReadBytes(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void WriteBytes(const std::filesystem::path& file, std::string_view bytes) {
    std::ofstream(file, std::ios::binary) << bytes;
}

struct RunResult {
    int status;
    std::string out;
    std::string err;
};

// answers becomes the command's standard input, so every prompt reads from it; the empty default
// behaves as end of input.
RunResult Run(Hive& hive, const std::vector<std::string>& args, const std::string& answers = "") {
    std::ostringstream out;
    std::ostringstream err;
    std::istringstream in(answers);
    const int status = RunRegCommand(hive, args, out, err, in);
    return {status, out.str(), err.str()};
}

class RegCommandTest : public ::testing::Test {
  protected:
    test::TempDir dir_;
    // Declared after dir_ so the folder exists before the hive is opened on a file inside it,
    // since members are built in declaration order and destroyed in reverse.
    Hive hive_{dir_ / "hklm.sqlite"};

    // Marks the test failed when the hive refuses the write; the ASSERT returns only from this
    // helper, not from the calling test.
    void Set(const std::string& key, const std::string& name, std::uint32_t type,
             const Bytes& data) {
        ASSERT_TRUE(hive_.SetValue(key, name, type, data));
    }
    RunResult Run(const std::vector<std::string>& args, const std::string& answers = "") {
        return vz::Run(hive_, args, answers);
    }
};

// ---- query ----

TEST_F(RegCommandTest, QueryListsValuesThenSubkeys) {
    Set(kTimerKey, "URL_DEFALT", REG_SZ, Sz("http://127.0.0.1:8080/"));
    Set(kTimerKey, "", REG_SZ, Sz("kiosk"));
    Set(kTimerKey, "Flags", REG_DWORD, {0xFF, 0xFF, 0xFF, 0x03});
    ASSERT_TRUE(hive_.CreateKey(std::string(kTimerKey) + "\\beta\\Gamma"));
    Set(std::string(kTimerKey) + "\\beta", "B", REG_DWORD, {2, 0, 0, 0});
    ASSERT_TRUE(hive_.CreateKey(std::string(kTimerKey) + "\\Alpha"));

    // The key is typed in lowercase, yet the output shows the stored case. Values appear in the
    // order they were set, and subkeys are sorted without regard to case, Alpha before beta. The
    // DWORD bytes FF FF FF 03 read little-endian as 0x03FFFFFF and print without leading zeros.
    auto plain = Run({"query", "hklm\\software\\kestralwick\\kestralwicktimer"});
    EXPECT_EQ(plain.status, 0);
    EXPECT_EQ(plain.err, "");
    EXPECT_EQ(plain.out, R"(
HKEY_LOCAL_MACHINE\Software\Kestralwick\KestralwickTimer
    URL_DEFALT    REG_SZ    http://127.0.0.1:8080/
    (Default)    REG_SZ    kiosk
    Flags    REG_DWORD    0x3ffffff

HKEY_LOCAL_MACHINE\Software\Kestralwick\KestralwickTimer\Alpha
HKEY_LOCAL_MACHINE\Software\Kestralwick\KestralwickTimer\beta

)");

    // /s prints every key under the start with its values, each section followed by a blank line;
    // the start key has no values, so its header stands alone.
    auto recursive = Run({"query", "HKEY_LOCAL_MACHINE\\Software\\Kestralwick", "/s"});
    EXPECT_EQ(recursive.status, 0);
    EXPECT_EQ(recursive.out, R"(
HKEY_LOCAL_MACHINE\Software\Kestralwick

HKEY_LOCAL_MACHINE\Software\Kestralwick\KestralwickTimer
    URL_DEFALT    REG_SZ    http://127.0.0.1:8080/
    (Default)    REG_SZ    kiosk
    Flags    REG_DWORD    0x3ffffff

HKEY_LOCAL_MACHINE\Software\Kestralwick\KestralwickTimer\Alpha

HKEY_LOCAL_MACHINE\Software\Kestralwick\KestralwickTimer\beta
    B    REG_DWORD    0x2

HKEY_LOCAL_MACHINE\Software\Kestralwick\KestralwickTimer\beta\Gamma

)");

    // The root alone, and a value searched for through the tree.
    EXPECT_EQ(Run({"query", "HKLM"}).out,
              "\nHKEY_LOCAL_MACHINE\n\nHKEY_LOCAL_MACHINE\\Software\n\n");
    Set(std::string(kTimerKey) + "\\Alpha", "flags", REG_SZ, Sz("x"));
    // /v with /s searches the tree for the name without regard to case, matching both Flags and
    // flags, and ends with the count of matches.
    auto search = Run({"query", "HKLM\\Software", "/v", "FLAGS", "/s"});
    EXPECT_EQ(search.status, 0);
    EXPECT_EQ(search.out, R"(
HKEY_LOCAL_MACHINE\Software\Kestralwick\KestralwickTimer
    Flags    REG_DWORD    0x3ffffff

HKEY_LOCAL_MACHINE\Software\Kestralwick\KestralwickTimer\Alpha
    flags    REG_SZ    x

End of search: 2 match(es) found.
)");
}

TEST_F(RegCommandTest, QueryShowsEachTypeLikeRegExe) {
    // Each row stores one raw value and checks the type and data columns. Strings stop at their
    // first NUL, and a string without one is shown whole. A byte that is not UTF-8 is converted to
    // UTF-8. A DWORD or QWORD of the wrong length falls back to plain hex bytes, multi-strings are
    // joined by a literal \0, and an unknown type number prints as REG_UNKNOWN.
    const struct Case {
        std::uint32_t type;
        Bytes data;
        std::string shown;  // type and data columns
    } cases[] = {
        {REG_SZ, Sz("http://x/"), "REG_SZ    http://x/"},
        {REG_SZ, {}, "REG_SZ    "},
        {REG_SZ, B("no nul"), "REG_SZ    no nul"},
        {REG_SZ, B(std::string("ab\0cd\0", 6)), "REG_SZ    ab"},
        {REG_SZ, {'c', 'a', 'f', 0xE9, 0}, "REG_SZ    caf\xC3\xA9"},
        {REG_EXPAND_SZ, Sz("%HOME%\\x"), "REG_EXPAND_SZ    %HOME%\\x"},
        {REG_DWORD, {0xFF, 0xFF, 0xFF, 0x03}, "REG_DWORD    0x3ffffff"},
        {REG_DWORD, {0, 0, 0, 0}, "REG_DWORD    0x0"},
        {REG_DWORD, {0xAB, 0x02, 0x03}, "REG_DWORD    AB0203"},
        {REG_QWORD, {1, 0, 0, 0, 0, 0, 0, 0x80}, "REG_QWORD    0x8000000000000001"},
        {REG_QWORD, {1, 2, 3, 4}, "REG_QWORD    01020304"},
        {REG_MULTI_SZ, B(std::string("a\0bc\0\0", 6)), "REG_MULTI_SZ    a\\0bc"},
        {REG_BINARY, {0xDE, 0xAD, 0x0F}, "REG_BINARY    DEAD0F"},
        {REG_NONE, {}, "REG_NONE    "},
        {0x99, {0x01, 0xA0}, "REG_UNKNOWN    01A0"},
    };
    for (const Case& c : cases) {
        // The same value is overwritten on each pass and then queried under a lowercase name.
        Set(kTimerKey, "Value", c.type, c.data);
        auto result = Run({"query", std::string("HKLM\\") + kTimerKey, "/v", "value"});
        EXPECT_EQ(result.status, 0) << c.shown;
        EXPECT_EQ(result.out,
                  "\nHKEY_LOCAL_MACHINE\\Software\\Kestralwick\\KestralwickTimer\n    Value    " +
                      c.shown + "\n\n");
    }
    Set(kTimerKey, "", REG_SZ, Sz("d"));
    // /ve asks for the unnamed value, which is shown as (Default).
    EXPECT_EQ(Run({"query", std::string("HKLM\\") + kTimerKey, "/ve"}).out,
              "\nHKEY_LOCAL_MACHINE\\Software\\Kestralwick\\KestralwickTimer\n"
              "    (Default)    REG_SZ    d\n\n");
}

TEST_F(RegCommandTest, QueryOfMissingKeyOrValueFails) {
    Set(kTimerKey, "A", REG_SZ, Sz("1"));
    // A missing key, a missing named value, a missing default value and a tree search with no hits
    // all fail the same way, with nothing on standard output.
    for (const std::vector<std::string>& args : std::vector<std::vector<std::string>>{
             {"query", "HKLM\\Software\\Nowhere"},
             {"query", "HKLM\\Software\\Kestralwick\\KestralwickTimer", "/v", "B"},
             {"query", "HKLM\\Software\\Kestralwick\\KestralwickTimer", "/ve"},
             {"query", "HKLM\\Software", "/v", "B", "/s"},
         }) {
        auto result = Run(args);
        EXPECT_EQ(result.status, 1) << args[1];
        EXPECT_EQ(result.out, "");
        EXPECT_EQ(result.err, kNotFound);
    }
}

// ---- wrong usage ----

TEST_F(RegCommandTest, KeysOutsideTheMachineHiveAreInvalid) {
    // Keys under another root, a root name with extra letters, a key with no root, an empty part
    // between two backslashes and an empty string are refused by query, add and delete alike.
    for (const std::string key : {"HKCU\\Software\\X", "HKEY_CURRENT_USER\\Software",
                                  "HKLMX\\Software", "Software\\X", "HKLM\\a\\\\b", ""}) {
        for (const std::vector<std::string>& args : std::vector<std::vector<std::string>>{
                 {"query", key}, {"add", key, "/f"}, {"delete", key, "/f"}}) {
            auto result = Run(args);
            const std::string& op = args[0];
            EXPECT_EQ(result.status, 1) << op << " " << key;
            EXPECT_EQ(result.err, "ERROR: Invalid key name.\n") << op << " " << key;
        }
    }
    // The refused adds must not have made anything.
    EXPECT_FALSE(hive_.KeyExists("Software"));
}

TEST_F(RegCommandTest, WrongUsageIsOneSyntaxLine) {
    // Rows cover an unknown operation, missing or extra arguments and conflicting switches. They
    // also cover /d without /v, an unknown type, and data that cannot be parsed: a DWORD of 2^32,
    // a negative number, a number with trailing letters, a bare 0x, a QWORD beyond 64 bits, hex
    // with an odd digit count or non-hex letters, and a multi-string with an empty string in its
    // middle.
    const std::vector<std::vector<std::string>> cases = {
        {"frobnicate"},
        {"query"},
        {"query", "HKLM\\A", "HKLM\\B"},
        {"query", "HKLM\\A", "/x"},
        {"query", "HKLM\\A", "/v"},
        {"query", "HKLM\\A", "/v", "N", "/ve"},
        {"add", "HKLM\\A", "/v", "N", "/v", "M"},
        {"add", "HKLM\\A", "/d", "x"},
        {"add", "HKLM\\A", "/v", "N", "/t", "REG_FLOAT"},
        {"add", "HKLM\\A", "/v", "N", "/t", "REG_DWORD", "/d", "4294967296"},
        {"add", "HKLM\\A", "/v", "N", "/t", "REG_DWORD", "/d", "-1"},
        {"add", "HKLM\\A", "/v", "N", "/t", "REG_DWORD", "/d", "12abc"},
        {"add", "HKLM\\A", "/v", "N", "/t", "REG_DWORD", "/d", "0x"},
        {"add", "HKLM\\A", "/v", "N", "/t", "REG_QWORD", "/d", "0x10000000000000000"},
        {"add", "HKLM\\A", "/v", "N", "/t", "REG_BINARY", "/d", "abc"},
        {"add", "HKLM\\A", "/v", "N", "/t", "REG_BINARY", "/d", "zz"},
        {"add", "HKLM\\A", "/v", "N", "/t", "REG_MULTI_SZ", "/d", "a\\0\\0b"},
        {"delete", "HKLM\\A", "/v", "N", "/va"},
        {"export"},
        {"export", "HKLM\\A", "f.reg", "extra"},
        {"import"},
        {"import", "a.reg", "/y"},
    };
    for (const auto& args : cases) {
        auto result = Run(args);
        std::string joined;
        for (const auto& a : args) {
            joined += a + " ";
        }
        EXPECT_EQ(result.status, 1) << joined;
        EXPECT_EQ(result.err, kInvalidSyntax) << joined;
    }
    // None of the failed adds on HKLM\A may have created the key.
    EXPECT_FALSE(hive_.KeyExists("A"));

    // /? alone prints usage and succeeds, while no arguments at all is a syntax error.
    auto help = Run({"/?"});
    EXPECT_EQ(help.status, 0);
    EXPECT_NE(help.out.find("reg query KEY"), std::string::npos);
    auto bare = Run({});
    EXPECT_EQ(bare.status, 1);
    EXPECT_EQ(bare.err, kInvalidSyntax);
}

// ---- add ----

TEST_F(RegCommandTest, AddStoresTheBytesOfEachType) {
    // Each row adds value V under a new key with /f and checks the stored type and bytes. No /t
    // means REG_SZ, and type names ignore case. A missing /d gives one NUL for REG_SZ, four zero
    // bytes for REG_DWORD and no bytes for REG_BINARY. Numbers accept decimal or 0x hex and are
    // stored little-endian. \0 separates multi-string parts, which end with two NULs, and REG_NONE
    // data is stored as text with a NUL.
    const struct Case {
        std::vector<std::string> switches;
        std::uint32_t type;
        Bytes data;
    } cases[] = {
        {{"/d", "http://127.0.0.1:8080/"}, REG_SZ, Sz("http://127.0.0.1:8080/")},
        {{}, REG_SZ, {0}},
        {{"/t", "reg_expand_sz", "/d", "%HOME%"}, REG_EXPAND_SZ, Sz("%HOME%")},
        {{"/t", "REG_DWORD", "/d", "4294967295"}, REG_DWORD, {0xFF, 0xFF, 0xFF, 0xFF}},
        {{"/t", "REG_DWORD", "/d", "0x3FFFFFF"}, REG_DWORD, {0xFF, 0xFF, 0xFF, 0x03}},
        {{"/t", "REG_DWORD"}, REG_DWORD, {0, 0, 0, 0}},
        {{"/t", "REG_QWORD", "/d", "0x8000000000000001"}, REG_QWORD, {1, 0, 0, 0, 0, 0, 0, 0x80}},
        {{"/t", "REG_BINARY", "/d", "DEad0f"}, REG_BINARY, {0xDE, 0xAD, 0x0F}},
        {{"/t", "REG_BINARY"}, REG_BINARY, {}},
        {{"/t", "REG_MULTI_SZ", "/d", "a\\0bc"}, REG_MULTI_SZ, B(std::string("a\0bc\0\0", 6))},
        {{"/t", "REG_MULTI_SZ", "/d", ""}, REG_MULTI_SZ, {0}},
        {{"/t", "REG_NONE", "/d", "x"}, REG_NONE, Sz("x")},
    };
    for (const Case& c : cases) {
        std::vector<std::string> args = {"add", "HKLM\\Software\\New", "/v", "V", "/f"};
        args.insert(args.end(), c.switches.begin(), c.switches.end());
        auto result = Run(args);
        EXPECT_EQ(result.status, 0) << c.switches.size();
        EXPECT_EQ(result.out, kSuccess);
        auto stored = hive_.QueryValue("Software\\New", "V");
        ASSERT_TRUE(stored);
        EXPECT_EQ(stored->type, c.type);
        EXPECT_EQ(stored->data, c.data);
    }

    // Without /v only the key is made; /ve writes the default value.
    EXPECT_EQ(Run({"add", "HKLM\\Software\\Only\\Key"}).out, kSuccess);
    EXPECT_TRUE(hive_.KeyExists("Software\\Only\\Key"));
    EXPECT_EQ(hive_.EnumValues("Software\\Only\\Key")->size(), 0u);
    EXPECT_EQ(Run({"add", "HKLM\\Software\\Only", "/ve", "/d", "dflt"}).status, 0);
    EXPECT_EQ(hive_.QueryValue("Software\\Only", "")->data, Sz("dflt"));
}

TEST_F(RegCommandTest, AddAsksBeforeOverwriting) {
    // Rows feed typed answers: y, Yes and YES without a newline overwrite; n, an empty line, end
    // of input and any other word cancel. Both outcomes return status 0 and print the prompt, with
    // no newline, before the result.
    const struct Case {
        std::string answers;
        bool overwritten;
    } cases[] = {
        {"y\n", true}, {"Yes\n", true}, {"YES", true},      {"n\n", false},
        {"\n", false}, {"", false},     {"maybe\n", false},
    };
    const std::string prompt = "Value URL_DEFALT exists, overwrite(Yes/No)? ";
    for (const Case& c : cases) {
        // Reset to old before each row so every row starts from the same existing value.
        Set(kTimerKey, "URL_DEFALT", REG_SZ, Sz("old"));
        // The name is matched without case; the prompt shows it as stored.
        auto result = Run(
            {"add", std::string("HKLM\\") + kTimerKey, "/v", "url_defalt", "/d", "new"}, c.answers);
        EXPECT_EQ(result.status, 0) << c.answers;
        EXPECT_EQ(result.err, "");
        EXPECT_EQ(result.out, prompt + (c.overwritten ? kSuccess : kCanceled)) << c.answers;
        EXPECT_EQ(hive_.QueryValue(kTimerKey, "URL_DEFALT")->data,
                  Sz(c.overwritten ? "new" : "old"))
            << c.answers;
    }
    // /f never asks, and a new value needs no question either.
    auto forced =
        Run({"add", std::string("HKLM\\") + kTimerKey, "/v", "URL_DEFALT", "/d", "f", "/F"});
    // The switch was typed as /F, so switch letters ignore case, and the output has no prompt
    // before the success line.
    EXPECT_EQ(forced.out, kSuccess);
    EXPECT_EQ(hive_.QueryValue(kTimerKey, "URL_DEFALT")->data, Sz("f"));
    // Fresh did not exist, so it is added without a prompt.
    EXPECT_EQ(Run({"add", std::string("HKLM\\") + kTimerKey, "/v", "Fresh"}).out, kSuccess);
}

// ---- delete ----

TEST_F(RegCommandTest, DeleteValuesAndKeysAfterAsking) {
    const std::string key = std::string("HKLM\\") + kTimerKey;
    Set(kTimerKey, "URL_DEFALT", REG_SZ, Sz("x"));
    Set(kTimerKey, "", REG_SZ, Sz("d"));
    Set(std::string(kTimerKey) + "\\Sub\\Deeper", "V", REG_DWORD, {1, 0, 0, 0});

    // The answer n keeps the value; the prompt names it as stored, URL_DEFALT, though it was typed
    // in lowercase.
    auto no = Run({"delete", key, "/v", "url_defalt"}, "n\n");
    EXPECT_EQ(no.status, 0);
    EXPECT_EQ(no.out, std::string("Delete the registry value URL_DEFALT (Yes/No)? ") + kCanceled);
    EXPECT_TRUE(hive_.QueryValue(kTimerKey, "URL_DEFALT"));

    auto yes = Run({"delete", key, "/v", "url_defalt"}, "y\n");
    EXPECT_EQ(yes.out, std::string("Delete the registry value URL_DEFALT (Yes/No)? ") + kSuccess);
    EXPECT_FALSE(hive_.QueryValue(kTimerKey, "URL_DEFALT"));

    // /f with /ve removes the default value without asking.
    EXPECT_EQ(Run({"delete", key, "/ve", "/f"}).out, kSuccess);
    EXPECT_FALSE(hive_.QueryValue(kTimerKey, ""));

    const std::string treePrompt =
        "Permanently delete the registry key "
        "HKEY_LOCAL_MACHINE\\Software\\Kestralwick\\KestralwickTimer (Yes/No)? ";
    // An empty answer stream cancels, so the whole tree down to Sub\Deeper stays.
    auto keep = Run({"delete", "hklm\\software\\kestralwick\\kestralwicktimer"}, "");
    EXPECT_EQ(keep.out, treePrompt + kCanceled);
    EXPECT_TRUE(hive_.KeyExists(std::string(kTimerKey) + "\\Sub\\Deeper"));
    // Deleting a key removes its subtree but leaves its parent key.
    auto gone = Run({"delete", "hklm\\software\\kestralwick\\kestralwicktimer"}, "yes\n");
    EXPECT_EQ(gone.out, treePrompt + kSuccess);
    EXPECT_FALSE(hive_.KeyExists(kTimerKey));
    EXPECT_TRUE(hive_.KeyExists("Software\\Kestralwick"));

    // Missing things are an error, asked about or not.
    for (const std::vector<std::string>& args : std::vector<std::vector<std::string>>{
             {"delete", key, "/f"}, {"delete", "HKLM\\Software\\Kestralwick", "/v", "X"}}) {
        // Both targets are gone by now; the error comes before any prompt, so the y answer is
        // never read and standard output stays empty.
        auto missing = Run(args, "y\n");
        EXPECT_EQ(missing.status, 1);
        EXPECT_EQ(missing.out, "");
        EXPECT_EQ(missing.err, kNotFound);
    }
    // The root key itself cannot be deleted.
    EXPECT_EQ(Run({"delete", "HKLM", "/f"}).err, "ERROR: Invalid key name.\n");
}

TEST_F(RegCommandTest, DeleteAllValuesKeepsSubkeys) {
    Set("Software\\K", "A", REG_SZ, Sz("1"));
    Set("Software\\K", "", REG_SZ, Sz("2"));
    Set("Software\\K\\Sub", "C", REG_SZ, Sz("3"));
    // /va empties the key's own values, the default included, and leaves Sub with its value C.
    auto result = Run({"delete", "HKLM\\Software\\K", "/va"}, "y\n");
    EXPECT_EQ(
        result.out,
        std::string("Delete all values under the registry key HKEY_LOCAL_MACHINE\\Software\\K "
                    "(Yes/No)? ") +
            kSuccess);
    EXPECT_EQ(hive_.EnumValues("Software\\K")->size(), 0u);
    EXPECT_TRUE(hive_.QueryValue("Software\\K\\Sub", "C"));
}

TEST_F(RegCommandTest, RefusedWritesAreAccessDenied) {
    // A hive whose folder is a plain file can be neither created nor written.
    WriteBytes(dir_ / "blocker", "x");
    Hive locked(dir_ / "blocker" / "hklm.sqlite");
    WriteBytes(dir_ / "in.reg", "REGEDIT4\n\n[HKEY_LOCAL_MACHINE\\Software\\X]\n\"A\"=\"1\"\n");
    // add reports access denied both for a value and for a bare key, import reports an error
    // accessing the registry, and nothing goes to standard output.
    const struct Case {
        std::vector<std::string> args;
        std::string err;
    } cases[] = {
        {{"add", "HKLM\\Software\\X", "/v", "A", "/d", "1"}, "ERROR: Access is denied.\n"},
        {{"add", "HKLM\\Software\\X"}, "ERROR: Access is denied.\n"},
        {{"import", (dir_ / "in.reg").string()}, "ERROR: Error accessing the registry.\n"},
    };
    for (const Case& c : cases) {
        auto result = vz::Run(locked, c.args);
        EXPECT_EQ(result.status, 1) << c.args[0];
        EXPECT_EQ(result.out, "");
        EXPECT_EQ(result.err, c.err);
    }
}

// ---- export and import through the command ----

TEST_F(RegCommandTest, ExportWritesUtf16AndAsksBeforeReplacingAFile) {
    Set(kTimerKey, "URL_DEFALT", REG_SZ, Sz("http://127.0.0.1:8080/"));
    Set("Software\\Other", "X", REG_DWORD, {1, 0, 0, 0});
    const auto file = dir_ / "out.reg";

    // With one argument, export takes it as the file name and writes the whole hive.
    auto whole = Run({"export", file.string()});
    EXPECT_EQ(whole.status, 0);
    EXPECT_EQ(whole.out, kSuccess);
    const std::string bytes = ReadBytes(file);
    // The file starts with the UTF-16LE byte order mark and equals the encoded BuildRegText of the
    // whole hive.
    ASSERT_TRUE(bytes.starts_with("\xFF\xFE"));
    EXPECT_EQ(bytes, EncodeRegFile(*BuildRegText(hive_, "")));
    // With no value at the root, no section for the root key itself is written, while every other
    // key gets one, valueless parents included.
    EXPECT_EQ(DecodeUtf16Le(bytes.substr(2)), Crlf(R"(Windows Registry Editor Version 5.00

[HKEY_LOCAL_MACHINE\Software]

[HKEY_LOCAL_MACHINE\Software\Kestralwick]

[HKEY_LOCAL_MACHINE\Software\Kestralwick\KestralwickTimer]
"URL_DEFALT"="http://127.0.0.1:8080/"

[HKEY_LOCAL_MACHINE\Software\Other]
"X"=dword:00000001

)"));

    // The overwrite prompt ends at the question mark with no space, and the result follows
    // directly.
    const std::string prompt = "File " + file.string() + " already exists. Overwrite (Yes/No)?";
    // Answering n leaves the earlier bytes unchanged.
    auto kept = Run({"export", "HKLM\\Software\\Other", file.string()}, "n\n");
    EXPECT_EQ(kept.out, prompt + kCanceled);
    EXPECT_EQ(ReadBytes(file), bytes);
    auto replaced = Run({"export", "HKLM\\Software\\Other", file.string()}, "y\n");
    EXPECT_EQ(replaced.out, prompt + kSuccess);
    EXPECT_EQ(DecodeUtf16Le(ReadBytes(file).substr(2)),
              Crlf("Windows Registry Editor Version 5.00\n\n"
                   "[HKEY_LOCAL_MACHINE\\Software\\Other]\n\"X\"=dword:00000001\n\n"));
    // /y replaces the file without asking.
    auto forced = Run({"export", "HKLM\\Software\\Kestralwick", file.string(), "/y"});
    EXPECT_EQ(forced.out, kSuccess);
    EXPECT_NE(DecodeUtf16Le(ReadBytes(file)).find("KestralwickTimer"), std::string::npos);

    // A missing key fails before any file is made.
    auto missing = Run({"export", "HKLM\\Software\\Nowhere", (dir_ / "n.reg").string()});
    EXPECT_EQ(missing.status, 1);
    EXPECT_EQ(missing.err, kNotFound);
    EXPECT_FALSE(std::filesystem::exists(dir_ / "n.reg"));
    // A file in a folder that does not exist cannot be opened for writing.
    auto unwritable = Run({"export", (dir_ / "no-such-folder" / "x.reg").string()});
    EXPECT_EQ(unwritable.status, 1);
    EXPECT_EQ(unwritable.err,
              "ERROR: Error opening the file. There may be a disk or file system error.\n");
}

TEST_F(RegCommandTest, ImportOfAFileWithAFaultyLineWritesNothing) {
    Set(kTimerKey, "URL_DEFALT", REG_SZ, Sz("http://127.0.0.1:8080/"));
    // Both the hive and its lastgood copy are captured byte for byte, so the failed import can be
    // shown to leave them untouched.
    const std::string hiveBefore = ReadBytes(dir_ / "hklm.sqlite");
    const std::string copyBefore = ReadBytes(dir_ / "hklm.sqlite.lastgood");
    // Every line but the last is good, and the file changes a value that exists, adds
    // keys and deletes one: none of it may land.
    WriteBytes(dir_ / "bad.reg",
               "Windows Registry Editor Version 5.00\r\n\r\n[HKEY_LOCAL_MACHINE\\Software\\A]\r\n"
               "\"Ok\"=dword:00000001\r\n[HKEY_LOCAL_MACHINE\\Software\\Kestralwick\\"
               "KestralwickTimer]\r\n\"URL_DEFALT\"=\"http://elsewhere.example/\"\r\n"
               "[-HKEY_LOCAL_MACHINE\\Software\\Kestralwick]\r\n[HKEY_LOCAL_MACHINE\\B]\r\n"
               "\"Bad\"=dword:xyz\r\n");
    auto result = Run({"import", (dir_ / "bad.reg").string()});
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.out, "");
    EXPECT_EQ(result.err, "ERROR: Line 9: the value data is not valid. Nothing was imported.\n");
    EXPECT_EQ(ReadBytes(dir_ / "hklm.sqlite"), hiveBefore);
    EXPECT_EQ(ReadBytes(dir_ / "hklm.sqlite.lastgood"), copyBefore);
    EXPECT_FALSE(hive_.KeyExists("Software\\A"));
    EXPECT_EQ(hive_.QueryValue(kTimerKey, "URL_DEFALT")->data, Sz("http://127.0.0.1:8080/"));

    // The same file with the last line mended lands whole.
    std::string mended = ReadBytes(dir_ / "bad.reg");
    // Replacing xyz with 00000002 leaves every line valid.
    mended.replace(mended.find("xyz"), 3, "00000002");
    WriteBytes(dir_ / "good.reg", mended);
    // Lines apply in file order: URL_DEFALT is changed and then removed along with its parent, so
    // the key deletion has the last word.
    auto good = Run({"import", (dir_ / "good.reg").string()});
    EXPECT_EQ(good.status, 0) << good.err;
    EXPECT_EQ(good.out, kSuccess);
    EXPECT_EQ(hive_.QueryValue("Software\\A", "Ok")->data, Bytes({1, 0, 0, 0}));
    EXPECT_FALSE(hive_.KeyExists("Software\\Kestralwick"));
    EXPECT_EQ(hive_.QueryValue("B", "Bad")->data, Bytes({2, 0, 0, 0}));
    // A successful write also refreshes the lastgood copy.
    EXPECT_NE(ReadBytes(dir_ / "hklm.sqlite.lastgood"), copyBefore);

    // A missing script file gives the file-opening error.
    auto missing = Run({"import", (dir_ / "none.reg").string()});
    EXPECT_EQ(missing.status, 1);
    EXPECT_EQ(missing.err,
              "ERROR: Error opening the file. There may be a disk or file system error.\n");
}

TEST_F(RegCommandTest, NamesBeyondTheRegistryLimitsAreRefusedBeforeAnythingIsWritten) {
    Set(kTimerKey, "URL_DEFALT", REG_SZ, Sz("http://127.0.0.1:8080/"));
    const auto file = dir_ / "hklm.sqlite";
    const auto copy = dir_ / "hklm.sqlite.lastgood";
    // nested(n) builds a key of n parts, Software followed by n - 1 parts named L, so 512 sits at
    // the limit and 513 goes past it.
    const auto nested = [](std::size_t levels) {
        std::string key = "Software";
        for (std::size_t i = 1; i < levels; ++i) {
            key += "\\L";
        }
        return key;
    };
    // Each row tries the same names through add and through import, one just within a limit and
    // one just past it. The pairs are 255 and 256 characters for a key part, 512 and 513 levels,
    // and 16383 and 16384 characters for a value name.
    const struct Case {
        const char* what;
        std::string key;
        std::string name;
        std::string problem;  // empty when the names fit
        bool valueName;
    } cases[] = {
        {"key part of 255 characters", "Software\\" + std::string(255, 'k'), "v", "", false},
        {"key part of 256 characters", "Software\\" + std::string(256, 'k'), "v",
         "a part of the key name is longer than 255 characters", false},
        {"512 levels", nested(512), "v", "", false},
        {"513 levels", nested(513), "v", "the key is nested deeper than 512 levels", false},
        {"value name of 16383 characters", kTimerKey, std::string(16383, 'n'), "", true},
        {"value name of 16384 characters", kTimerKey, std::string(16384, 'n'),
         "the value name is longer than 16383 characters", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string hiveBefore = ReadBytes(file);
        const std::string copyBefore = ReadBytes(copy);
        auto added = Run({"add", "HKLM\\" + c.key, "/v", c.name, "/d", "1", "/f"});
        const std::string reg =
            "REGEDIT4\r\n\r\n[HKEY_LOCAL_MACHINE\\Software\\Before]\r\n"
            "\"A\"=\"1\"\r\n[HKEY_LOCAL_MACHINE\\" +
            c.key + "]\r\n\"" + c.name + "\"=\"2\"\r\n";
        WriteBytes(dir_ / "limits.reg", reg);
        auto imported = Run({"import", (dir_ / "limits.reg").string()});
        if (c.problem.empty()) {
            EXPECT_EQ(added.status, 0) << added.err;
            EXPECT_EQ(imported.status, 0) << imported.err;
            EXPECT_EQ(hive_.QueryValue(c.key, c.name)->data, Sz("2"));
            // Before is removed so that the next row again starts without it.
            ASSERT_TRUE(hive_.DeleteTree("Software\\Before"));
            continue;
        }
        EXPECT_EQ(added.status, 1);
        EXPECT_EQ(added.err, std::string(c.valueName ? "ERROR: Invalid value name: "
                                                     : "ERROR: Invalid key name: ") +
                                 c.problem + ".\n");
        EXPECT_EQ(imported.status, 1);
        EXPECT_EQ(imported.err, "ERROR: Line " + std::string(c.valueName ? "6" : "5") + ": " +
                                    c.problem + ". Nothing was imported.\n");
        // The faulty import wrote nothing, not even the key from its valid first lines, and
        // neither file changed.
        EXPECT_FALSE(hive_.KeyExists("Software\\Before"));
        EXPECT_EQ(ReadBytes(file), hiveBefore);
        EXPECT_EQ(ReadBytes(copy), copyBefore);
    }

    // The first faulty line is the one reported, whatever its fault.
    WriteBytes(dir_ / "late.reg",
               "REGEDIT4\n[HKEY_LOCAL_MACHINE\\Software\\Before]\n\"A\"=\"1\"\n"
               "\"Bad\"=dword:xyz\n[HKEY_LOCAL_MACHINE\\" +
                   nested(513) + "]\n");
    auto late = Run({"import", (dir_ / "late.reg").string()});
    EXPECT_EQ(late.err, "ERROR: Line 4: the value data is not valid. Nothing was imported.\n");
    EXPECT_FALSE(hive_.KeyExists("Software\\Before"));
}

// ---- a damaged settings file ----

TEST(RegCommandDamagedHive, ReadsComeFromTheLastGoodCopyAndWritesFail) {
    test::TempDir dir;
    const auto file = dir / "hklm.sqlite";
    const auto copy = dir / "hklm.sqlite.lastgood";
    {
        // The hive is closed at the end of this block after a successful write, which leaves a
        // lastgood copy beside it for the reads below.
        Hive hive(file);
        ASSERT_TRUE(hive.SetValue(kTimerKey, "URL_DEFALT", REG_SZ, Sz("http://127.0.0.1:8080/")));
    }
    const std::string copyBytes = ReadBytes(copy);
    // 3000 repeated bytes make the file unreadable as a database.
    const std::string garbage(3000, '\x17');
    WriteBytes(file, garbage);
    WriteBytes(dir / "in.reg", "REGEDIT4\n[HKEY_LOCAL_MACHINE\\Software\\X]\n\"A\"=\"1\"\n");
    const std::string damage =
        "The settings file " + file.string() + " cannot be read: it is not an SQLite database.";
    const std::string refusal = "ERROR: " + damage +
                                " Nothing was changed; repair it first (see \"Settings file "
                                "damaged\" in the README).\n";
    {
        // Reads on the damaged file fall back to the copy and still succeed, with a warning on
        // standard error.
        Hive hive(file);
        auto query = vz::Run(hive, {"query", std::string("HKLM\\") + kTimerKey});
        EXPECT_EQ(query.status, 0);
        EXPECT_EQ(query.out, std::string("\nHKEY_LOCAL_MACHINE\\") + kTimerKey +
                                 "\n    URL_DEFALT    REG_SZ    http://127.0.0.1:8080/\n\n");
        EXPECT_EQ(query.err, "WARNING: " + damage + " Reading its last good copy " + copy.string() +
                                 " instead.\n");
        test::TempDir elsewhere;
        // Export also works from the copy, written into another folder.
        auto exported = vz::Run(hive, {"export", (elsewhere / "saved.reg").string()});
        EXPECT_EQ(exported.status, 0);
        EXPECT_NE(DecodeUtf16Le(ReadBytes(elsewhere / "saved.reg"))
                      .find("\"URL_DEFALT\"=\"http://127.0.0.1:8080/\""),
                  std::string::npos);

        // Every writing operation, even adding a bare key, is refused with the same message and
        // prints nothing on standard output.
        for (const std::vector<std::string>& args : std::vector<std::vector<std::string>>{
                 {"add", std::string("HKLM\\") + kTimerKey, "/v", "URL_DEFALT", "/d", "x", "/f"},
                 {"add", "HKLM\\Software\\New"},
                 {"delete", std::string("HKLM\\") + kTimerKey, "/f"},
                 {"delete", std::string("HKLM\\") + kTimerKey, "/va", "/f"},
                 {"import", (dir / "in.reg").string()}}) {
            auto result = vz::Run(hive, args);
            EXPECT_EQ(result.status, 1) << args[0];
            EXPECT_EQ(result.out, "");
            EXPECT_EQ(result.err, refusal);
        }
    }
    // Neither the damaged file nor its copy was changed by the refused writes.
    EXPECT_EQ(ReadBytes(file), garbage);
    EXPECT_EQ(ReadBytes(copy), copyBytes);

    // Without a usable copy nothing is there to show, and still nothing is written.
    std::filesystem::remove(copy);
    Hive hive(file);
    auto query = vz::Run(hive, {"query", std::string("HKLM\\") + kTimerKey});
    EXPECT_EQ(query.status, 1);
    EXPECT_EQ(query.err, "WARNING: " + damage + " Its last good copy " + copy.string() +
                             " cannot serve either: it does not exist.\n" + kNotFound);
    EXPECT_EQ(vz::Run(hive, {"add", "HKLM\\Software\\New"}).err, refusal);
    EXPECT_EQ(ReadBytes(file), garbage);
    // The refused add did not recreate the copy.
    EXPECT_FALSE(std::filesystem::exists(copy));
}

// ---- the .reg format ----

TEST(RegFileTest, ExportWritesRegeditLines) {
    test::TempDir dir;
    Hive hive(dir / "hklm.sqlite");
    Bytes blob;
    // Sixty bytes, 0 to 59, enough to wrap onto three lines.
    for (int i = 0; i < 60; ++i) {
        blob.push_back(static_cast<std::uint8_t>(i));
    }
    // The values cover a DWORD at the root, escaped quotes and backslashes in a name and in a
    // string, and the default value written as @. They also cover strings kept as hex(1) when they
    // lack a NUL, are empty or hold a CR, long binary wrapped with a trailing backslash and a
    // two-space indent, a QWORD as hex(b) and an unknown type as its own hex number.
    ASSERT_TRUE(hive.SetValue("", "AtRoot", REG_DWORD, {0x0A, 0, 0, 0}));
    const std::string key = "Software\\Kestralwick\\KestralwickTimer";
    ASSERT_TRUE(hive.SetValue(key, "URL_DEFALT", REG_SZ, Sz("http://127.0.0.1:8080/")));
    ASSERT_TRUE(hive.SetValue(key, "", REG_SZ, Sz("say \"hi\" C:\\dir\\")));
    ASSERT_TRUE(hive.SetValue(key, "a \"quoted\\name\"", REG_DWORD, {0xFF, 0xFF, 0xFF, 0x03}));
    ASSERT_TRUE(hive.SetValue(key, "NoNul", REG_SZ, B("ab")));
    ASSERT_TRUE(hive.SetValue(key, "Empty", REG_SZ, {}));
    // Other tools may turn a lone CR into a line break, so text with one is kept as bytes.
    ASSERT_TRUE(hive.SetValue(key, "Cr", REG_SZ, Sz("a\rb")));
    ASSERT_TRUE(hive.SetValue(key, "Blob", REG_BINARY, blob));
    // Columns are characters, not bytes: this name is 5 characters in 7 bytes.
    ASSERT_TRUE(hive.SetValue(key,
                              "Gr\xC3\xB6\xC3\x9F"
                              "e",
                              REG_BINARY, Bytes(blob.begin(), blob.begin() + 30)));
    ASSERT_TRUE(hive.SetValue(key, "Big", REG_QWORD, {1, 0, 0, 0, 0, 0, 0, 0x80}));
    ASSERT_TRUE(hive.SetValue(key, "Odd", 0x12345678, {0xAB}));
    // Subkeys are written in sorted order without regard to case, Alpha before zeta, though zeta
    // was made first.
    ASSERT_TRUE(hive.CreateKey(key + "\\zeta"));
    ASSERT_TRUE(hive.CreateKey(key + "\\Alpha"));

    EXPECT_EQ(*BuildRegText(hive, ""), Crlf(R"(Windows Registry Editor Version 5.00

[HKEY_LOCAL_MACHINE]
"AtRoot"=dword:0000000a

[HKEY_LOCAL_MACHINE\Software]

[HKEY_LOCAL_MACHINE\Software\Kestralwick]

[HKEY_LOCAL_MACHINE\Software\Kestralwick\KestralwickTimer]
"URL_DEFALT"="http://127.0.0.1:8080/"
@="say \"hi\" C:\\dir\\"
"a \"quoted\\name\""=dword:03ffffff
"NoNul"=hex(1):61,62
"Empty"=hex(1):
"Cr"=hex(1):61,0d,62,00
"Blob"=hex:00,01,02,03,04,05,06,07,08,09,0a,0b,0c,0d,0e,0f,10,11,12,13,14,15,\
  16,17,18,19,1a,1b,1c,1d,1e,1f,20,21,22,23,24,25,26,27,28,29,2a,2b,2c,2d,2e,\
  2f,30,31,32,33,34,35,36,37,38,39,3a,3b
"Größe"=hex:00,01,02,03,04,05,06,07,08,09,0a,0b,0c,0d,0e,0f,10,11,12,13,14,15,\
  16,17,18,19,1a,1b,1c,1d
"Big"=hex(b):01,00,00,00,00,00,00,80
"Odd"=hex(12345678):ab

[HKEY_LOCAL_MACHINE\Software\Kestralwick\KestralwickTimer\Alpha]

[HKEY_LOCAL_MACHINE\Software\Kestralwick\KestralwickTimer\zeta]

)"));
    // A subtree starts at its own key; a missing key has no export.
    EXPECT_EQ(*BuildRegText(hive, "software\\kestralwick\\kestralwicktimer\\alpha"),
              Crlf("Windows Registry Editor Version 5.00\n\n"
                   "[HKEY_LOCAL_MACHINE\\Software\\Kestralwick\\KestralwickTimer\\Alpha]\n\n"));
    EXPECT_FALSE(BuildRegText(hive, "Software\\Nowhere"));
}

// Every key of a and b holds the same values (name, type, bytes) and the same subkeys.
void ExpectSameTree(Hive& a, Hive& b, const std::string& key) {
    // Values are compared by position, so both hives must list them in the same order; an empty
    // key name stands for the root, which is why child names get no leading backslash there.
    const auto valuesA = a.EnumValues(key);
    const auto valuesB = b.EnumValues(key);
    ASSERT_TRUE(valuesA);
    ASSERT_TRUE(valuesB) << key;
    ASSERT_EQ(valuesA->size(), valuesB->size()) << key;
    for (std::size_t i = 0; i < valuesA->size(); ++i) {
        const RegValue& va = (*valuesA)[i];
        const RegValue& vb = (*valuesB)[i];
        EXPECT_EQ(va.name, vb.name) << key;
        EXPECT_EQ(va.type, vb.type) << key << " " << va.name;
        EXPECT_EQ(va.data, vb.data) << key << " " << va.name;
    }
    const auto subkeys = a.EnumSubkeys(key);
    EXPECT_EQ(subkeys, b.EnumSubkeys(key)) << key;
    // When EnumSubkeys gives no result, the loop runs over an empty list and the recursion stops.
    for (const std::string& name : subkeys.value_or(std::vector<std::string>{})) {
        ExpectSameTree(a, b, key.empty() ? name : key + "\\" + name);
    }
}

TEST(RegFileTest, ExportThenImportGivesTheSameBytes) {
    // 300 bytes, far past one line, with i * 7 reduced modulo 256 by the conversion to an unsigned
    // byte.
    Bytes longBinary;
    for (int i = 0; i < 300; ++i) {
        longBinary.push_back(static_cast<std::uint8_t>(i * 7));
    }
    // Rows strain the text form: strings with no NUL, two NULs or an embedded NUL, and each kind
    // of line break. Others hold a byte that is not UTF-8, four-byte UTF-8, escapes, odd-length
    // numbers, an unknown type, a key name containing ] and a value at the root.
    const struct Case {
        std::string key;
        std::string name;
        std::uint32_t type;
        Bytes data;
    } cases[] = {
        {"Software\\T", "Clean", REG_SZ, Sz("http://127.0.0.1:8080/")},
        {"Software\\T", "NoNul", REG_SZ, B("abc")},
        {"Software\\T", "TwoNuls", REG_SZ, B(std::string("abc\0\0", 5))},
        {"Software\\T", "EmbeddedNul", REG_SZ, B(std::string("ab\0cd\0", 6))},
        {"Software\\T", "CrLf", REG_SZ, Sz("line1\r\nline2")},
        {"Software\\T", "Lf", REG_SZ, Sz("a\nb")},
        {"Software\\T", "Cr", REG_SZ, Sz("a\rb")},
        {"Software\\T", "Cp1252", REG_SZ, {'c', 'a', 'f', 0xE9, 0}},
        {"Software\\T", "Empty", REG_SZ, {}},
        {"Software\\T", "OnlyNul", REG_SZ, {0}},
        {"Software\\T", "Unicode", REG_SZ,
         Sz("Gr\xC3\xBC\xC3\x9F"
            "e \xF0\x9F\x98\x80")},
        {"Software\\T", "Escapes", REG_SZ, Sz("say \"hi\" \\\\server\\share\\")},
        {"Software\\T", "Dword", REG_DWORD, {0x78, 0x56, 0x34, 0x12}},
        {"Software\\T", "OddDword", REG_DWORD, {1, 2, 3}},
        {"Software\\T", "Binary", REG_BINARY, longBinary},
        {"Software\\T", "EmptyBinary", REG_BINARY, {}},
        {"Software\\T", "Qword", REG_QWORD, {1, 2, 3, 4, 5, 6, 7, 8}},
        {"Software\\T", "Multi", REG_MULTI_SZ, B(std::string("a\0b\0\0", 5))},
        {"Software\\T", "Expand", REG_EXPAND_SZ, Sz("%HOME%")},
        {"Software\\T", "None", REG_NONE, {}},
        {"Software\\T", "Unknown", 0xFFFFFFFF, {9}},
        {"Software\\T", "name \"with\" quotes\\and\\backslashes\\", REG_SZ, Sz("v")},
        {"Software\\T", "", REG_SZ, Sz("the default")},
        {"Software\\T\\Sub key ] odd", "", REG_DWORD, {0, 0, 0, 0}},
        {"", "AtRoot", REG_SZ, Sz("root")},
    };
    test::TempDir dir;
    Hive source(dir / "a.sqlite");
    for (const Case& c : cases) {
        ASSERT_TRUE(source.SetValue(c.key, c.name, c.type, c.data)) << c.name;
    }
    // A chain of valueless keys must survive too, since only their key lines carry them.
    ASSERT_TRUE(source.CreateKey("Software\\T\\Empty\\Deep"));

    const std::string file = EncodeRegFile(*BuildRegText(source, ""));
    Hive target(dir / "b.sqlite");
    const RegImportResult result = ImportRegFile(target, file);
    ASSERT_TRUE(result.ok) << result.message;
    ExpectSameTree(source, target, "");
    // Re-exporting the imported hive must give the very same bytes, so nothing was altered on the
    // way.
    EXPECT_EQ(EncodeRegFile(*BuildRegText(target, "")), file);
}

TEST(RegFileTest, ImportReadsHandWrittenFiles) {
    test::TempDir dir;
    Hive hive(dir / "hklm.sqlite");
    ASSERT_TRUE(hive.SetValue("Software\\Old\\Child", "X", REG_SZ, Sz("x")));
    ASSERT_TRUE(hive.SetValue("Software\\Keep", "Gone", REG_SZ, Sz("x")));
    ASSERT_TRUE(hive.SetValue("Software\\Keep", "Stays", REG_SZ, Sz("x")));
    // REGEDIT4, LF line ends, UTF-8, comments, blanks around the pieces, continued lists.
    const std::string file =
        "REGEDIT4\n"
        "; a comment\n"
        "\n"
        "[-HKEY_LOCAL_MACHINE\\Software\\Old]\n"
        "[-HKEY_LOCAL_MACHINE\\Software\\NeverThere]\n"
        "[hkey_local_machine\\Software\\Keep]\n"
        "\"Gone\"=-\n"
        "\"NotThere\"=-\n"
        "  \"Str\" = \"caf\xC3\xA9 \\\"q\\\" \\\\ \\n\"  \n"
        "@=\"dflt\"\n"
        "\"Dw\"=DWORD:A\n"
        "\"Bin\"=hex:01, 02,\\\n"
        "    FF,\\\n"
        "  0a\n"
        "\"Trailing\"=hex(7):61,00,00,\n"
        "\"Nothing\"=hex(0):\n";
    const RegImportResult result = ImportRegFile(hive, file);
    ASSERT_TRUE(result.ok) << result.message;
    EXPECT_FALSE(hive.KeyExists("Software\\Old"));
    EXPECT_FALSE(hive.KeyExists("Software\\NeverThere"));
    // Gone was removed by its minus sign, while Stays, never named in the script, is kept.
    EXPECT_FALSE(hive.QueryValue("Software\\Keep", "Gone"));
    EXPECT_TRUE(hive.QueryValue("Software\\Keep", "Stays"));
    const struct Expected {
        std::string name;
        std::uint32_t type;
        Bytes data;
    } expected[] = {
        {"Str", REG_SZ, Sz("caf\xC3\xA9 \"q\" \\ \\n")},
        {"", REG_SZ, Sz("dflt")},
        {"Dw", REG_DWORD, {0x0A, 0, 0, 0}},
        {"Bin", REG_BINARY, {0x01, 0x02, 0xFF, 0x0A}},
        {"Trailing", REG_MULTI_SZ, {'a', 0, 0}},
        {"Nothing", REG_NONE, {}},
    };
    for (const Expected& e : expected) {
        const auto value = hive.QueryValue("Software\\Keep", e.name);
        ASSERT_TRUE(value) << e.name;
        EXPECT_EQ(value->type, e.type) << e.name;
        EXPECT_EQ(value->data, e.data) << e.name;
    }

    // A UTF-8 byte order mark and Windows-1252 text are read as well.
    ASSERT_TRUE(
        ImportRegFile(hive, "\xEF\xBB\xBFREGEDIT4\r\n[HKEY_LOCAL_MACHINE\\S]\r\n\"A\"=\"1\"").ok);
    EXPECT_EQ(hive.QueryValue("S", "A")->data, Sz("1"));
    ASSERT_TRUE(ImportRegFile(hive, "REGEDIT4\r\n[HKEY_LOCAL_MACHINE\\S]\r\n\"B\"=\"caf\xE9\"").ok);
    // The lone byte E9, not valid UTF-8, is stored as its UTF-8 form C3 A9.
    EXPECT_EQ(hive.QueryValue("S", "B")->data, Sz("caf\xC3\xA9"));
}

TEST(RegFileTest, ImportRejectsFaultyLines) {
    const struct Case {
        std::string body;  // after the header line
        std::string message;
    } cases[] = {
        {"\n[HKEY_CURRENT_USER\\Software\\X]\n",
         "Line 3: the key HKEY_CURRENT_USER\\Software\\X is not under HKEY_LOCAL_MACHINE."},
        {"[HKEY_LOCAL_MACHINEX\\A]\n",
         "Line 2: the key HKEY_LOCAL_MACHINEX\\A is not under HKEY_LOCAL_MACHINE."},
        {"[-HKEY_CLASSES_ROOT\\A]\n",
         "Line 2: the key HKEY_CLASSES_ROOT\\A is not under HKEY_LOCAL_MACHINE."},
        {"[HKEY_LOCAL_MACHINE\\A\n", "Line 2: the key line has no closing bracket."},
        {"[HKEY_LOCAL_MACHINE\\A\\\\B]\n",
         "Line 2: the key name HKEY_LOCAL_MACHINE\\A\\\\B is not valid."},
        {"[-HKEY_LOCAL_MACHINE]\n", "Line 2: the root key cannot be deleted."},
        {"\"A\"=\"1\"\n", "Line 2: the value does not follow a key line."},
        {"[HKEY_LOCAL_MACHINE\\B]\n[-HKEY_LOCAL_MACHINE\\A]\n\"A\"=\"1\"\n",
         "Line 4: the value does not follow a key line."},
        {"[HKEY_LOCAL_MACHINE\\A]\n\"A=\"1\"\n", "Line 3: '=' is missing after the value name."},
        {"[HKEY_LOCAL_MACHINE\\A]\n\"A\n", "Line 3: the value name has no closing quote."},
        {"[HKEY_LOCAL_MACHINE\\A]\n\"A\"=\"1\n", "Line 3: the value data is not valid."},
        {"[HKEY_LOCAL_MACHINE\\A]\n\"A\"=\"1\" x\n", "Line 3: the value data is not valid."},
        {"[HKEY_LOCAL_MACHINE\\A]\n\"A\"=dword:123456789\n",
         "Line 3: the value data is not valid."},
        {"[HKEY_LOCAL_MACHINE\\A]\n\"A\"=dword:\n", "Line 3: the value data is not valid."},
        {"[HKEY_LOCAL_MACHINE\\A]\n\"A\"=hex:1g\n", "Line 3: the value data is not valid."},
        {"[HKEY_LOCAL_MACHINE\\A]\n\"A\"=hex:123\n", "Line 3: the value data is not valid."},
        {"[HKEY_LOCAL_MACHINE\\A]\n\"A\"=hex:01,,02\n", "Line 3: the value data is not valid."},
        {"[HKEY_LOCAL_MACHINE\\A]\n\"A\"=hex(1x):01\n", "Line 3: the value data is not valid."},
        {"[HKEY_LOCAL_MACHINE\\A]\n\"A\"=hex(100000000):01\n",
         "Line 3: the value data is not valid."},
        {"[HKEY_LOCAL_MACHINE\\A]\n\"A\"=hex:01,\\\n  zz\n",
         "Line 3: the value data is not valid."},
        {"[HKEY_LOCAL_MACHINE\\A]\n\"A\"=hex:01,\\\n  02\n\"B\"=str\n",
         "Line 5: the value data is not valid."},
        {"[HKEY_LOCAL_MACHINE\\A]\nA=1\n", "Line 3: the line is not a key or a value."},
    };
    for (const Case& c : cases) {
        test::TempDir dir;
        Hive hive(dir / "hklm.sqlite");
        const RegImportResult result = ImportRegFile(hive, "REGEDIT4\n" + c.body);
        EXPECT_FALSE(result.ok) << c.body;
        EXPECT_EQ(result.message, c.message + " Nothing was imported.") << c.body;
        // A refused import must not even create the hive file.
        EXPECT_FALSE(std::filesystem::exists(dir / "hklm.sqlite")) << c.body;
    }
    // An empty file, another header version, a header not on the first line and the bytes FE FF,
    // the big-endian UTF-16 byte order mark, are all refused as not being a script.
    for (const std::string notAScript : {"", "REGEDIT5\n[HKEY_LOCAL_MACHINE\\A]\n",
                                         "\n"
                                         "REGEDIT4\n",
                                         "\xFE\xFFxx"}) {
        test::TempDir dir;
        Hive hive(dir / "hklm.sqlite");
        const RegImportResult result = ImportRegFile(hive, notAScript);
        EXPECT_FALSE(result.ok);
        EXPECT_EQ(result.message, "The specified file is not a registry script.");
    }
}

}  // namespace
}  // namespace vz
