/*
 * Exercises a browser control's download events end to end against a local test server. The
 * fixture serves attachments of known bytes, a redirect, a 404, a stalling chunked body and a page
 * whose link clicks itself, and tests start transfers either with StartDownload or by navigating a
 * browser. DownloadLog is attached to the control in SetUp and records each event with its
 * browser, id and address. It answers the cancel flags and the path as a window would; tests set
 * cancelAt and choosePath before starting and call Reset between cases. Each test waits until a
 * terminal event (end, cancel or error) is counted and pumps briefly, then compares the event
 * order, the reported fields and the files in a temporary folder.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <set>
#include <string>
#include <vector>

#include "EngineTestSupport.h"
#include "TempDir.h"

namespace vz::test {
namespace {

namespace fs = std::filesystem;

// Bytes of every value, zeros included, so that a download that treats the file as text
// shows.
std::string Body(size_t size, unsigned seed) {
    // A zero-filled string of the requested length, overwritten byte by byte below; a size of 0
    // returns an empty body.
    std::string body(size, '\0');
    unsigned x = seed;
    for (char& c : body) {
        // Each step multiplies and adds with unsigned wrap-around, and the byte kept is bits 16
        // and up of the new state, so a given size and seed always give the same body and tests
        // can rebuild it to compare.
        x = x * 1103515245u + 12345u;
        c = static_cast<char>(x >> 16);
    }
    return body;
}

std::string ReadFile(const fs::path& path) {
    // Binary mode keeps zero and line-end bytes unchanged; a file that cannot be opened reads as
    // an empty string.
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void WriteFile(const fs::path& path, const std::string& text) {
    // The temporary stream is flushed and closed at the end of the statement, so the file is
    // complete before the next line runs.
    std::ofstream(path, std::ios::binary) << text;
}

std::vector<std::string> FilesIn(const fs::path& folder) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder)) {
        names.push_back(entry.path().filename().string());
    }
    // Sorted so a listing compares equal to an expected vector whatever order the directory
    // yields.
    std::sort(names.begin(), names.end());
    return names;
}

std::string Lower(std::string text) {
    // Each char goes through unsigned char first because std::tolower needs a value representable
    // as unsigned char or EOF.
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

TestServer::Response Attachment(const std::string& fileName, const std::string& body) {
    TestServer::Response r;
    r.contentType = "application/octet-stream";
    r.body = body;
    // The quoted filename is what the engine reports as the suggested name and extension, for
    // example "report 1.bin" and ".bin".
    r.headers.push_back({"Content-Disposition", "attachment; filename=\"" + fileName + "\""});
    return r;
}

// Records the download events of one control, in order, and answers them as a window
// would: cancelling at a chosen event, and choosing the path in the file event.
struct DownloadLog {
    // One recorded event; FileDownload carries no id or address, so its entry holds 0 and an empty
    // url.
    struct Entry {
        std::string kind;
        BrowserId browser;
        long downloadId;
        std::string url;
    };
    std::vector<Entry> entries;
    std::string cancelAt;  // "Begin", "FileDownload", "Response", "Ex" or "Progress"
    // When set, runs inside the FileDownloadEx handler and may change args.path or args.cancel;
    // left empty, the path stays as the engine offered it.
    std::function<void(FileDownloadExArgs&)> choosePath;
    FileDownloadExArgs ex;  // as the handler was given it
    long status = 0;
    long long received = 0;
    // Stays -1 until a progress event arrives; each progress event then stores the total it
    // reports, which is 0 when the server announced no length.
    long long expected = -1;
    std::string errorText;
    // Counts End, Cancel and Error events; WaitEnded polls it, and tests expect exactly one per
    // download.
    int terminals = 0;

    // Assigning a fresh log clears entries and counters and also drops cancelAt and choosePath, so
    // a case sets those again after Reset; the connections made by Attach keep this pointer and
    // stay in place.
    void Reset() { *this = DownloadLog(); }

    void Attach(BrowserControl& c) {
        c.OnFileDLBeginningTransaction.connect(
            [this](BrowserId b, long dl, const std::string& url, const std::string&, bool& cancel) {
                Add("Begin", b, dl, url, cancel);
            });
        c.FileDownload.connect([this](BrowserId b, bool activeDocument, bool& cancel) {
            // Only page downloads raise this event, as the expected orders below show; it carries
            // no id, so it is logged with 0.
            EXPECT_FALSE(activeDocument);
            Add("FileDownload", b, 0, "", cancel);
        });
        c.OnFileDLResponse.connect([this](BrowserId b, long dl, const std::string& url, long code,
                                          const std::string&, bool& cancel) {
            // Stored before Add so the last HTTP code is readable even when this handler cancels.
            status = code;
            Add("Response", b, dl, url, cancel);
        });
        c.FileDownloadEx.connect([this](BrowserId b, long dl, FileDownloadExArgs& args) {
            // Both flags must arrive cleared from the engine, before any choice of the handler is
            // applied.
            EXPECT_FALSE(args.cancel);
            EXPECT_FALSE(args.sendProgress);
            ex = args;
            if (choosePath) {
                // Runs after the copy into ex; the Ex entry then logs args.cancel as choosePath
                // left it, and Add can still set it when cancelAt is "Ex".
                choosePath(args);
            }
            Add("Ex", b, dl, args.url, args.cancel);
        });
        c.OnFileDLProgress.connect([this](BrowserId b, long dl, const std::string& url,
                                          long long got, long long total, bool& cancel) {
            // Overwritten on every progress event, so after the end these hold the last counts
            // reported.
            received = got;
            expected = total;
            Add("Progress", b, dl, url, cancel);
        });
        c.OnFileDLEndDownload.connect([this](BrowserId b, long dl, const std::string& url) {
            // Terminal events carry no cancel flag, so they bypass Add and cancelAt never matches
            // them.
            ++terminals;
            entries.push_back({"End", b, dl, url});
        });
        c.OnFileDLCancelDownload.connect(
            [this](BrowserId b, long dl, const std::string& url, long) {
                ++terminals;
                entries.push_back({"Cancel", b, dl, url});
            });
        c.OnFileDLDownloadError.connect(
            [this](BrowserId b, long dl, const std::string& url, const std::string& text) {
                ++terminals;
                errorText = text;
                entries.push_back({"Error", b, dl, url});
            });
    }

    void Add(const char* kind, BrowserId b, long dl, const std::string& url, bool& cancel) {
        entries.push_back({kind, b, dl, url});
        // An exact match sets the flag at one event kind only; an empty cancelAt matches none, so
        // the download proceeds.
        if (cancelAt == kind) {
            cancel = true;
        }
    }

    // Event kinds in order, a run of progress events as one; with an id, only the events
    // that carry it.
    std::vector<std::string> Kinds(long downloadId = 0) const {
        // For entries Begin(5), FileDownload(0), Progress(5), Progress(5), End(5), Kinds() gives
        // Begin, FileDownload, Progress, End, and Kinds(5) drops FileDownload.
        std::vector<std::string> kinds;
        for (const auto& e : entries) {
            // An id of 0 means no filter, so the FileDownload entries, whose id is 0, cannot be
            // selected on their own.
            if (downloadId && e.downloadId != downloadId) {
                continue;
            }
            // Only adjacent progress entries collapse, so expected orders do not depend on how
            // many progress events a transfer raises.
            if (e.kind == "Progress" && !kinds.empty() && kinds.back() == "Progress") {
                continue;
            }
            kinds.push_back(e.kind);
        }
        return kinds;
    }
};

using Kinds = std::vector<std::string>;

// Fixture with a test server, a temporary folder and a window with one control; the log is
// attached in SetUp, before any test starts a transfer, so no event is missed.
class DownloadTest : public ::testing::Test {
  protected:
    // Size of the report body; the Content-Length header and progress totals in the first test are
    // checked against it.
    static constexpr size_t kReportSize = 300000;

    void SetUp() override {
        report_ = Body(kReportSize, 1);
        server_.Serve("/files/report", Attachment("report 1.bin", report_));
        server_.Serve("/files/a", Attachment("a.bin", Body(120000, 2)));
        server_.Serve("/files/b", Attachment("b.bin", Body(90000, 3)));
        // The suggested name "../evil" lets tests check how a name with a folder part is stored.
        server_.Serve("/files/evil", Attachment("../evil", "evil"));
        TestServer::Response missing = Attachment("gone.bin", "gone");
        // Still an attachment, so only the status marks it as failed.
        missing.status = 404;
        server_.Serve("/files/missing", missing);
        TestServer::Response plain;
        plain.contentType = "text/plain";
        plain.body = "hello";
        server_.Serve("/files/plain.txt", plain);
        server_.Redirect("/go", "/files/report");
        // The page clicks its own link on load, and the link's download attribute supplies the
        // name saved.txt.
        server_.Page("/page",
                     "<html><body><a id=l href='/files/plain.txt' download='saved.txt'>get</a>"
                     "<script>window.onload = () => document.getElementById('l').click();"
                     "</script></body></html>");
        // A body that starts and then stalls: chunked, with no length and no end.
        server_.Handle("/slow", [](const std::string&, SoupServerMessage* msg) {
            // Chunked encoding drops the Content-Length, which is why progress reports a total of
            // 0 in CancelDownloadStopsARunningTransfer.
            soup_message_headers_set_encoding(soup_server_message_get_response_headers(msg),
                                              SOUP_ENCODING_CHUNKED);
            return Attachment("slow.bin", Body(64 * 1024, 4));
        });
        // Attached to the fixture's control only; a second control needs its own log, as
        // ConcurrentDownloadsKeepTheirOwnEvents sets up.
        log_.Attach(Control());
    }

    kwWB& Control() { return window_.Control(); }
    bool WaitEnded(DownloadLog& log, int count = 1) {
        // Returns WaitFor's result, which tests wrap in ASSERT_TRUE so a timeout stops the test
        // instead of checking a half-finished log.
        return WaitFor([&] { return log.terminals >= count; });
    }
    // Handler of the file event that saves under the suggested name in folder, as the
    // kiosk's windows do.
    static std::function<void(FileDownloadExArgs&)> SaveInto(const fs::path& folder) {
        return [folder](FileDownloadExArgs& args) {
            // Joins the engine's suggested name unchanged, so a name like "../evil" reaches the
            // engine inside the path and its handling there is what gets tested.
            args.path = folder.string() + "/" + args.fileName;
        };
    }

    TestServer server_;
    TempDir dir_;
    ControlWindow window_;
    DownloadLog log_;
    std::string report_;
};

// Checks the full event order for a transfer with no browser, the fields every event carries, and
// that the file appears only under the path the handler chose.
TEST_F(DownloadTest, StartDownloadRaisesEventsInOrderAndWritesToTheChosenPath) {
    std::string offered;
    log_.choosePath = [&](FileDownloadExArgs& args) {
        offered = args.path;
        args.path = (dir_ / "chosen.dat").string();
    };
    const std::string url = server_.Url("/files/report");
    // The folder passed here decides the path offered in the file event: the folder plus the
    // suggested name, as the check of offered shows.
    const long id = Control().StartDownload(url, dir_.Path().string());
    ASSERT_GT(id, 0);
    ASSERT_TRUE(WaitEnded(log_));
    // Pumping after the end lets any late event be logged before the order is compared.
    Pump(100);

    EXPECT_EQ(log_.Kinds(), (Kinds{"Begin", "Response", "Ex", "Progress", "End"}));
    for (const auto& e : log_.entries) {
        // A transfer started with StartDownload reports browser 0 in every event.
        EXPECT_EQ(e.browser, 0) << e.kind;
        EXPECT_EQ(e.downloadId, id) << e.kind;
        EXPECT_EQ(e.url, url) << e.kind;
    }
    EXPECT_EQ(log_.status, 200);
    EXPECT_EQ(log_.ex.fileName, "report 1.bin");
    EXPECT_EQ(log_.ex.extension, ".bin");
    EXPECT_EQ(log_.ex.redirectUrl, "");
    // Headers are lowered so the match ignores the server's capitalisation; the trailing CRLF pins
    // the value to exactly 300000.
    EXPECT_NE(Lower(log_.ex.responseHeaders).find("content-length: 300000\r\n"), std::string::npos)
        << log_.ex.responseHeaders;
    EXPECT_EQ(offered, (dir_ / "report 1.bin").string());
    EXPECT_EQ(log_.received, static_cast<long long>(kReportSize));
    EXPECT_EQ(log_.expected, static_cast<long long>(kReportSize));

    // Only chosen.dat exists, so nothing was written under the offered name.
    EXPECT_EQ(FilesIn(dir_.Path()), (Kinds{"chosen.dat"}));
    // Comparing with == inside EXPECT_TRUE keeps a failure from printing two 300000-byte binary
    // strings.
    EXPECT_TRUE(ReadFile(dir_ / "chosen.dat") == report_);
    EXPECT_FALSE(Control().CancelDownload(id)) << "an ended download is forgotten";
}

TEST_F(DownloadTest, RedirectedDownloadReportsTheFinalAddress) {
    log_.choosePath = SaveInto(dir_.Path());
    const long id = Control().StartDownload(server_.Url("/go"), dir_.Path().string());
    ASSERT_GT(id, 0);
    ASSERT_TRUE(WaitEnded(log_));
    EXPECT_EQ(log_.Kinds().back(), "End");
    // redirectUrl holds the final address while url keeps the one requested.
    EXPECT_EQ(log_.ex.redirectUrl, server_.Url("/files/report"));
    EXPECT_EQ(log_.ex.url, server_.Url("/go"));
    EXPECT_TRUE(ReadFile(dir_ / "report 1.bin") == report_);
}

// Page downloads: every handler on the way can refuse, and refusing (or choosing no path)
// writes nothing and ends with the cancel event.
TEST_F(DownloadTest, PageDownloadIsCancelledByAnyHandlerOrByAnEmptyPath) {
    struct Case {
        const char* name;
        const char* cancelAt;
        bool choosePath;
        Kinds kinds;
    };
    // Each case cancels at one handler, and the expected order stops right after it with Cancel;
    // "no path chosen" leaves the path empty, so the transfer is cancelled after Ex.
    const Case cases[] = {
        {"saved", "", true, {"Begin", "FileDownload", "Response", "Ex", "Progress", "End"}},
        {"cancel at begin", "Begin", true, {"Begin", "Cancel"}},
        {"cancel at FileDownload", "FileDownload", true, {"Begin", "FileDownload", "Cancel"}},
        {"cancel at response", "Response", true, {"Begin", "FileDownload", "Response", "Cancel"}},
        {"cancel at FileDownloadEx",
         "Ex",
         true,
         {"Begin", "FileDownload", "Response", "Ex", "Cancel"}},
        {"cancel at progress",
         "Progress",
         true,
         {"Begin", "FileDownload", "Response", "Ex", "Progress", "Cancel"}},
        {"no path chosen", "", false, {"Begin", "FileDownload", "Response", "Ex", "Cancel"}},
    };
    // One browser serves every case; each case navigates it to the attachment again.
    const BrowserId b = window_.AddBrowserAndWait();
    ASSERT_GT(b, 0);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh folder per case, so files of an earlier case cannot satisfy the checks.
        TempDir folder;
        // Reset also clears choosePath, which is how "no path chosen" runs with no handler.
        log_.Reset();
        log_.cancelAt = c.cancelAt;
        if (c.choosePath) {
            log_.choosePath = SaveInto(folder.Path());
        }
        Control().Navigate(b, server_.Url("/files/report"));
        ASSERT_TRUE(WaitEnded(log_));
        Pump(100);
        EXPECT_EQ(log_.Kinds(), c.kinds);
        // Exactly one terminal event, even when a handler cancels.
        EXPECT_EQ(log_.terminals, 1);
        for (const auto& e : log_.entries) {
            EXPECT_EQ(e.browser, b) << e.kind;
        }
        if (c.kinds.back() == "End") {
            EXPECT_EQ(log_.ex.path, "") << "a page download has no path of its own";
            EXPECT_TRUE(ReadFile(folder / "report 1.bin") == report_);
        } else {
            // The engine removes a cancelled download's partial file a moment later.
            WaitFor([&] { return FilesIn(folder.Path()).empty(); }, 3000);
            EXPECT_TRUE(FilesIn(folder.Path()).empty());
        }
    }
}

// The name comes from the download attribute, not from the address /files/plain.txt.
TEST_F(DownloadTest, LinkWithDownloadAttributeIsDownloadedUnderItsName) {
    log_.choosePath = SaveInto(dir_.Path());
    const BrowserId b = window_.AddBrowserAndWait();
    Control().Navigate(b, server_.Url("/page"));
    ASSERT_TRUE(WaitEnded(log_));
    EXPECT_EQ(log_.Kinds(), (Kinds{"Begin", "FileDownload", "Response", "Ex", "Progress", "End"}));
    EXPECT_EQ(log_.entries.front().browser, b);
    EXPECT_EQ(log_.ex.fileName, "saved.txt");
    EXPECT_EQ(log_.ex.extension, ".txt");
    EXPECT_EQ(ReadFile(dir_ / "saved.txt"), "hello");
}

TEST_F(DownloadTest, ExistingFilesAreNeverOverwritten) {
    // With report 1.bin and report 1 (1).bin present and no handler changing the path, the new
    // file must take the next free number, report 1 (2).bin, leaving both old files as they were.
    WriteFile(dir_ / "report 1.bin", "old");
    WriteFile(dir_ / "report 1 (1).bin", "older");
    ASSERT_GT(Control().StartDownload(server_.Url("/files/report"), dir_.Path().string()), 0);
    ASSERT_TRUE(WaitEnded(log_));
    EXPECT_EQ(log_.Kinds().back(), "End");
    EXPECT_EQ(ReadFile(dir_ / "report 1.bin"), "old");
    EXPECT_EQ(ReadFile(dir_ / "report 1 (1).bin"), "older");
    EXPECT_TRUE(ReadFile(dir_ / "report 1 (2).bin") == report_);
}

// The folder of the path a handler hands back is its choice; the name in it is cleaned.
TEST_F(DownloadTest, BaseNameOfTheChosenPathIsSanitized) {
    // Each case hands back a path in folder with a problem name; a name of "..", "." or nothing
    // becomes download, control characters are dropped, and "../evil" keeps only evil.
    struct Case {
        const char* name;
        const char* address;
        std::function<std::string(const fs::path& folder, const FileDownloadExArgs&)> path;
        Kinds files;
    };
    const Case cases[] = {
        {"folder above",
         "/files/report",
         [](const fs::path& f, const FileDownloadExArgs&) { return f.string() + "/.."; },
         {"download"}},
        {"this folder",
         "/files/report",
         [](const fs::path& f, const FileDownloadExArgs&) { return f.string() + "/."; },
         {"download"}},
        {"no name",
         "/files/report",
         [](const fs::path& f, const FileDownloadExArgs&) { return f.string() + "/"; },
         {"download"}},
        {"control characters",
         "/files/report",
         [](const fs::path& f, const FileDownloadExArgs&) {
             return f.string() + "/a\tb\x01\n.bin";
         },
         {"ab.bin"}},
        {"server names ../evil",
         "/files/evil",
         [](const fs::path& f, const FileDownloadExArgs& args) {
             return f.string() + "/" + args.fileName;
         },
         {"evil"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir outer;
        // The download folder is nested so a file escaping it by one level would appear in outer
        // and fail the last check.
        const fs::path folder = outer / "downloads";
        fs::create_directory(folder);
        log_.Reset();
        // Capturing c by reference holds because cases outlives every download in the loop.
        log_.choosePath = [&](FileDownloadExArgs& args) { args.path = c.path(folder, args); };
        ASSERT_GT(Control().StartDownload(server_.Url(c.address), folder.string()), 0);
        ASSERT_TRUE(WaitEnded(log_));
        EXPECT_EQ(log_.Kinds().back(), "End");
        EXPECT_EQ(FilesIn(folder), c.files);
        EXPECT_EQ(FilesIn(outer.Path()), (Kinds{"downloads"})) << "nothing outside the folder";
    }
}

TEST_F(DownloadTest, CancelDownloadStopsARunningTransfer) {
    const long id = Control().StartDownload(server_.Url("/slow"), dir_.Path().string());
    ASSERT_GT(id, 0);
    // Waiting for bytes makes the cancel below hit a running transfer rather than one still
    // starting.
    ASSERT_TRUE(WaitFor([&] { return log_.received > 0; }));
    EXPECT_EQ(log_.expected, 0) << "no length announced";
    EXPECT_EQ(log_.terminals, 0);
    // Returns true for a running id; below it returns false once that id has ended and for an id
    // never given out.
    EXPECT_TRUE(Control().CancelDownload(id));
    ASSERT_TRUE(WaitEnded(log_));
    Pump(100);
    EXPECT_EQ(log_.Kinds(), (Kinds{"Begin", "Response", "Ex", "Progress", "Cancel"}));
    EXPECT_EQ(log_.terminals, 1);
    EXPECT_FALSE(Control().CancelDownload(id));
    EXPECT_FALSE(Control().CancelDownload(id + 1000));
    EXPECT_TRUE(FilesIn(dir_.Path()).empty()) << "the partial file is not left behind";
}

// Removes the browser while its download stalls; the download keeps going and its final event
// still reports the removed browser.
TEST_F(DownloadTest, DownloadOutlivesItsBrowser) {
    log_.choosePath = SaveInto(dir_.Path());
    const BrowserId b = window_.AddBrowserAndWait();
    Control().Navigate(b, server_.Url("/slow"));
    ASSERT_TRUE(WaitFor([&] { return log_.received > 0; }));
    // Navigate returns no id, so the page download's id is read from its first event.
    const long id = log_.entries.front().downloadId;
    ASSERT_TRUE(Control().RemoveBrowser(b));
    Pump(200);
    // The result is not checked here; only the event that follows matters.
    Control().CancelDownload(id);
    ASSERT_TRUE(WaitEnded(log_));
    Pump(100);
    EXPECT_EQ(log_.terminals, 1);
    EXPECT_EQ(log_.entries.back().kind, "Cancel");
    EXPECT_EQ(log_.entries.back().browser, b);
    EXPECT_EQ(log_.entries.back().downloadId, id);
}

// A server error either ends as an error, or as a cancel when the response handler
// refuses it, as the windows do for such codes.
TEST_F(DownloadTest, HttpErrorEndsAsErrorOrAsRefusedResponse) {
    // With cancelAt set to Response the handler refuses the 404 and the download ends with Cancel;
    // otherwise it ends with Error and a text.
    for (bool refuse : {false, true}) {
        SCOPED_TRACE(refuse ? "refused" : "not refused");
        TempDir folder;
        log_.Reset();
        log_.cancelAt = refuse ? "Response" : "";
        log_.choosePath = SaveInto(folder.Path());
        ASSERT_GT(Control().StartDownload(server_.Url("/files/missing"), folder.Path().string()),
                  0);
        ASSERT_TRUE(WaitEnded(log_));
        Pump(100);
        const Kinds kinds = log_.Kinds();
        // Only the first two kinds and the last are fixed; events between the response and the end
        // are not checked.
        ASSERT_GE(kinds.size(), 3u);
        EXPECT_EQ(kinds[0], "Begin");
        EXPECT_EQ(kinds[1], "Response");
        EXPECT_EQ(log_.status, 404);
        EXPECT_EQ(kinds.back(), refuse ? "Cancel" : "Error");
        EXPECT_EQ(log_.terminals, 1);
        if (!refuse) {
            EXPECT_FALSE(log_.errorText.empty());
        }
        EXPECT_TRUE(FilesIn(folder.Path()).empty());
    }
}

// Several transfers at once each get their own id and events; another control sees none
// of them.
TEST_F(DownloadTest, ConcurrentDownloadsKeepTheirOwnEvents) {
    // A second control with its own log, which must stay empty while the first control downloads.
    ControlWindow other;
    DownloadLog otherLog;
    otherLog.Attach(other.Control());
    other.AddBrowserAndWait();

    log_.choosePath = SaveInto(dir_.Path());
    const BrowserId b = window_.AddBrowserAndWait();
    // Three transfers started back to back, before any finishes, so they run at the same time.
    const long ids[] = {
        Control().StartDownload(server_.Url("/files/report"), dir_.Path().string()),
        Control().StartDownload(server_.Url("/files/a"), dir_.Path().string()),
        Control().StartDownload(server_.Url("/files/b"), dir_.Path().string()),
    };
    // A fourth, page download, whose suggested name ../evil is saved as evil through SaveInto.
    Control().Navigate(b, server_.Url("/files/evil"));
    // Four terminal events: the three started transfers plus the page download.
    ASSERT_TRUE(WaitEnded(log_, 4));
    Pump(200);

    std::set<long> distinct(std::begin(ids), std::end(ids));
    EXPECT_EQ(distinct.size(), 3u);
    for (long id : ids) {
        SCOPED_TRACE(id);
        EXPECT_GT(id, 0);
        // Filtering by id yields one clean order per transfer even though their events interleave.
        EXPECT_EQ(log_.Kinds(id), (Kinds{"Begin", "Response", "Ex", "Progress", "End"}));
    }
    EXPECT_TRUE(ReadFile(dir_ / "report 1.bin") == report_);
    EXPECT_TRUE(ReadFile(dir_ / "a.bin") == Body(120000, 2));
    EXPECT_TRUE(ReadFile(dir_ / "b.bin") == Body(90000, 3));
    EXPECT_EQ(ReadFile(dir_ / "evil"), "evil");
    EXPECT_EQ(log_.terminals, 4);
    EXPECT_TRUE(otherLog.entries.empty());
}

}  // namespace
}  // namespace vz::test
