/*
 * Checks the download-name helpers and the download-folder rules against fixed tables of inputs
 * and expected outputs. Each result of SafeFileName, SaveDialogFileName and PageFileName is
 * compared exactly and then passed through ExpectSafe, which restates the rules any produced name
 * must keep. A new case that matches its expectation still fails if it breaks one of those rules.
 * The folder tests work on a temporary directory or on plain path strings, covering creation,
 * containment by whole components, where visitor files may go, and the three-way answer the folder
 * picker gets for each entry.
 */
#include "downloads/SafeFileName.h"

#include <glib.h>
#include <gtest/gtest.h>

#include <string>

#include "TempDir.h"
#include "downloads/DownloadFolder.h"

namespace vz {
namespace {

// Every rule a name in the download folder must keep, whatever went in.
void ExpectSafe(const std::string& name, const std::string& from) {
    // Attaches the input and the produced name to every failure below, since the separate checks
    // would otherwise report only the failing byte or length.
    SCOPED_TRACE("from \"" + from + "\" made \"" + name + "\"");
    // Bytes are counted, not characters, so a name of multi-byte UTF-8 characters reaches the
    // limit with fewer characters.
    EXPECT_LE(name.size(), kMaxFileNameBytes);
    EXPECT_EQ(name.find('/'), std::string::npos);
    EXPECT_EQ(name.find('\\'), std::string::npos);
    // A ".." anywhere in the name fails, not only as a whole component, which is why the expected
    // outputs shorten every dot run to a single dot.
    EXPECT_EQ(name.find(".."), std::string::npos);
    // An empty name passes; any other name must not start with a dot, which would make the file
    // hidden.
    EXPECT_TRUE(name.empty() || name[0] != '.');
    for (unsigned char c : name) {
        // Only C0 controls and DEL are checked here. The value is streamed as a number so a
        // failure shows which byte survived. The C1 and format characters the table removes are
        // covered by the exact comparison instead.
        EXPECT_FALSE(c < 0x20 || c == 0x7f) << static_cast<int>(c);
    }
    // Confirms that replacements and cuts left only whole UTF-8 sequences.
    EXPECT_TRUE(g_utf8_validate(name.data(), static_cast<gssize>(name.size()), nullptr));
}

// Each case traces one rule: separators and the listed characters become '_', dot runs shrink to
// one dot, leading and trailing dots and spaces go, control and format characters are dropped, and
// invalid bytes become U+FFFD. For example, "../../hklm.sqlite" becomes ".._.._hklm.sqlite" once
// the slashes are replaced, then "._._hklm.sqlite" once the dot runs are shortened, and
// "_._hklm.sqlite" once the leading dot is dropped.
TEST(SafeFileNameTest, NamesCannotLeaveOrHideInTheFolder) {
    const std::string e = "\xC3\xA9";  // é, two bytes
    struct Case {
        std::string in;
        std::string expected;
    } cases[] = {
        {"report.pdf", "report.pdf"},
        {"Caf" + e + " menu.txt", "Caf" + e + " menu.txt"},
        // Separators and the characters memory sticks refuse.
        {"../../hklm.sqlite", "_._hklm.sqlite"},
        {"a/b", "a_b"},
        {"/etc/passwd", "_etc_passwd"},
        {"..\\..\\boot.ini", "_._boot.ini"},
        {"what: now?*<>|\".txt", "what_ now______.txt"},
        // Dot runs, hidden names, spaces and dots at the ends.
        {".bashrc", "bashrc"},
        {"...config", "config"},
        {"a..b....c", "a.b.c"},
        {"  spaced name . ", "spaced name"},
        {"trailing...", "trailing"},
        // Control and format characters go.
        {std::string("x\x01y\nz\t\x7f.txt"), "xyz.txt"},
        {"a\xC2\x85"
         "b",
         "ab"},                                      // C1 next line
        {"evil\xE2\x80\xAEtxt.exe", "eviltxt.exe"},  // right-to-left override
        {"line\xE2\x80\xA8"
         "break",
         "linebreak"},
        // Bytes that are not UTF-8 become the replacement character.
        {"bad\xFF.txt", "bad\xEF\xBF\xBD.txt"},
        // Nothing usable.
        {"", ""},
        {"..", ""},
        {"...", ""},
        {" . . ", ""},
        {std::string("\x01\x02"), ""},
    };
    // Every case, including those whose expected result is empty, also goes through ExpectSafe.
    for (const Case& c : cases) {
        const std::string made = SafeFileName(c.in);
        EXPECT_EQ(made, c.expected) << "from \"" << c.in << "\"";
        ExpectSafe(made, c.in);
    }
}

// These expectations imply a 255-byte limit. A cut that would split a multi-byte character backs
// off to that character's start. For example, 'x' followed by two-byte characters is cut after 127
// of them, because 1 + 127 × 2 = 255, while a 128th would make 257.
TEST(SafeFileNameTest, LongNamesAreCutOnACharacterBoundary) {
    const std::string e = "\xC3\xA9";
    struct Case {
        std::string in;
        std::size_t expectedBytes;
    } cases[] = {
        {std::string(300, 'a'), 255},
        {std::string(255, 'a'), 255},
        {std::string(254, 'a') + e, 254},  // é would end at byte 256
        {std::string(253, 'a') + e + "b", 255},
        {std::string(1, 'x') +
             [&] {
                 // Builds 400 bytes of two-byte characters. After the leading 'x', every character
                 // boundary falls on an odd byte count, and 255 is one of them.
                 std::string s;
                 for (int i = 0; i < 200; ++i) {
                     s += e;
                 }
                 return s;
             }(),
         255},
        {std::string(254, 'a') + ". tail", 254},  // the cut leaves "a…a." and the dot goes
    };
    // Only the length is pinned here; ExpectSafe checks the content, including that no sequence
    // was split.
    for (const Case& c : cases) {
        const std::string made = SafeFileName(c.in);
        EXPECT_EQ(made.size(), c.expectedBytes);
        ExpectSafe(made, c.in);
    }
}

// The extension gets a leading dot if it has none. It is added only when the cleaned name holds no
// dot, and a name that cleans to nothing stays empty instead of becoming just the extension. The
// extension is cleaned as well: "page" with "../.mht" comes out as "page._.mht". When the name is
// too long, it is shortened so the whole extension fits: 251 + 4 = 255 bytes.
TEST(SafeFileNameTest, TheDefaultExtensionIsAddedOnlyToANameWithoutOne) {
    struct Case {
        std::string typed;
        std::string extension;
        std::string expected;
    } cases[] = {
        {"holiday", ".zip", "holiday.zip"},
        {"holiday", "zip", "holiday.zip"},
        {"holiday.tar", ".zip", "holiday.tar"},
        {"holiday", "", "holiday"},
        {".bashrc", ".mht", "bashrc.mht"},
        // What is left of ".." still holds a dot, which counts as an extension.
        {"../../hklm", ".sqlite", "_._hklm"},
        {"page", "../.mht", "page._.mht"},
        {"..", ".mht", ""},
        {"", ".mht", ""},
        // The extension stays whole; the name gives way.
        {std::string(300, 'a'), ".mht", std::string(251, 'a') + ".mht"},
    };
    // The typed text is passed as the origin, so a trace names what was typed, not the extension.
    for (const Case& c : cases) {
        const std::string made = SaveDialogFileName(c.typed, c.extension);
        EXPECT_EQ(made, c.expected) << c.typed << " + " << c.extension;
        ExpectSafe(made, c.typed);
    }
}

// Unlike SaveDialogFileName, this appends the extension even when the cleaned title already holds
// a dot. A title that cleans to nothing is replaced by "Untitled". The 400-character title is cut
// to 251 so that ".mht" still fits in 255 bytes.
TEST(SafeFileNameTest, APageIsSuggestedUnderItsTitle) {
    struct Case {
        std::string title;
        std::string expected;
    } cases[] = {
        {"Save me: now/ok", "Save me_ now_ok.mht"},
        {"index.html", "index.html.mht"},
        {"", "Untitled.mht"},
        {"...", "Untitled.mht"},
        {".hidden", "hidden.mht"},
        {std::string(400, 'T'), std::string(251, 'T') + ".mht"},
    };
    for (const Case& c : cases) {
        const std::string made = PageFileName(c.title, ".mht");
        EXPECT_EQ(made, c.expected) << c.title;
        ExpectSafe(made, c.title);
    }
}

// CreateFolder makes only one missing level and returns false both for an existing folder and for
// a missing parent. The failed nested call must leave no parent behind. AddBackslash appends '/'
// only when the path does not already end with one, so the root stays "/".
TEST(DownloadFolderTest, CreateFolderMakesOneLevel) {
    test::TempDir dir;
    const std::string one = (dir / "one").string();
    EXPECT_FALSE(FolderExists(one));
    EXPECT_TRUE(CreateFolder(one));
    EXPECT_TRUE(FolderExists(one));
    EXPECT_TRUE(FolderExists(one + "/"));
    EXPECT_FALSE(CreateFolder(one)) << "it exists already";
    EXPECT_FALSE(CreateFolder((dir / "two" / "three").string()));
    EXPECT_FALSE(FolderExists((dir / "two").string()));
    EXPECT_EQ(AddBackslash("/srv/dl"), "/srv/dl/");
    EXPECT_EQ(AddBackslash("/srv/dl/"), "/srv/dl/");
    EXPECT_EQ(AddBackslash("/"), "/");
}

// Containment is decided by whole path components. "/home/kiosk2" and "/home/kioskfiles/x" share a
// string prefix with "/home/kiosk" but lie outside it, and a trailing slash on either side does
// not change the answer. The root contains every absolute path, and an empty path is within
// nothing.
TEST(DownloadFolderTest, PathsWithinAFolderByWholeComponents) {
    struct Case {
        const char* path;
        const char* folder;
        bool within;
    } cases[] = {
        {"/home/kiosk", "/home/kiosk", true},
        {"/home/kiosk/", "/home/kiosk", true},
        {"/home/kiosk/a/b", "/home/kiosk", true},
        {"/home/kiosk/a", "/home/kiosk/", true},
        {"/home/kiosk2", "/home/kiosk", false},
        {"/home", "/home/kiosk", false},
        {"/etc", "/", true},
        {"", "/home", false},
        {"/home/kioskfiles/x", "/home/kiosk", false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(IsPathWithin(c.path, c.folder), c.within) << c.path << " in " << c.folder;
    }
}

// The last two arguments are the application folder and its data folder. The application folder
// itself is refused, and so is anything within the data folder. A folder below the application
// folder but outside its data folder is accepted. "/opt/kioskdata" is accepted because comparison
// is by component. An empty folder is refused.
TEST(DownloadFolderTest, VisitorsFilesNeverGoWhereTheKiosksOwnFilesAre) {
    struct Case {
        const char* folder;
        bool may;
    } cases[] = {
        {"/home/kiosk/Desktop/DeraDavidar-FileDl", true},
        {"/opt/kiosk/DeraDavidar-FileDl", true},
        {"/opt/kiosk", false},
        {"/opt/kiosk/", false},
        {"/opt/kiosk/data", false},
        {"/opt/kiosk/data/web-data", false},
        {"/opt/kioskdata", true},
        {"", false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(MayReceiveVisitorFiles(c.folder, "/opt/kiosk", "/opt/kiosk/data"), c.may)
            << c.folder;
    }
}

// OfferFolder judges the resolved target, not the displayed name, so a link called "docs" that
// leads into the excluded folder is not listed. A target is choosable when it lies within a root,
// outside every excluded folder, and is not itself an unselectable folder. An unselectable folder
// is still listed so it can be gone through, while folders below it stay choosable. Hidden names,
// empty or relative resolutions, and targets outside every root are not listed.
TEST(DownloadFolderTest, ThePickerOffersOnlyFoldersWithinItsRoots) {
    FolderPickerRules rules;
    rules.roots = {"/home/kiosk", "/opt/kiosk", "/media"};
    rules.unselectable = {"/opt/kiosk"};
    rules.excluded = {"/opt/kiosk/data"};
    struct Case {
        const char* name;
        const char* resolved;
        FolderOffer offer;
    } cases[] = {
        {"Downloads", "/home/kiosk/Downloads", FolderOffer::kChoosable},
        {"/home/kiosk", "/home/kiosk", FolderOffer::kChoosable},
        {"stick", "/media/stick", FolderOffer::kChoosable},
        // The application folder is gone through, never chosen; its data folder is not shown.
        {"/opt/kiosk", "/opt/kiosk", FolderOffer::kListedOnly},
        {"DeraDavidar-FileDl", "/opt/kiosk/DeraDavidar-FileDl", FolderOffer::kChoosable},
        {"data", "/opt/kiosk/data", FolderOffer::kNotListed},
        {"web-data", "/opt/kiosk/data/web-data", FolderOffer::kNotListed},
        // A link is judged by where it leads.
        {"etc-link", "/etc", FolderOffer::kNotListed},
        {"root-link", "/", FolderOffer::kNotListed},
        {"docs", "/opt/kiosk/data", FolderOffer::kNotListed},
        {"to-downloads", "/home/kiosk/Downloads", FolderOffer::kChoosable},
        {"kiosk2", "/home/kiosk2", FolderOffer::kNotListed},
        // Hidden folders.
        {".config", "/home/kiosk/.config", FolderOffer::kNotListed},
        // Nothing that did not resolve.
        {"broken", "", FolderOffer::kNotListed},
        {"relative", "home/kiosk/x", FolderOffer::kNotListed},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(OfferFolder(rules, c.name, c.resolved), c.offer)
            << c.name << " -> " << c.resolved;
    }
}

}  // namespace
}  // namespace vz
