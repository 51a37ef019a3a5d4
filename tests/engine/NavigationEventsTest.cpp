/*
 * Checks the events the browser control raises while loading pages: the before-navigate checks and
 * their cancelling, completion and errors, titles, progress, history and lock state, certificate
 * questions, page dialogs, script errors, window closing, header events, download and UI flags,
 * and crash recovery. Recorder connects to the control's signals, appends each report to a vector,
 * and answers the cancellable ones from its refuse list and flags. It disconnects on destruction,
 * so each test or loop case owns one. The engine reports asynchronously, so tests wait with
 * WaitFor or Pump before asserting.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "EngineTestSupport.h"

namespace vz::test {
namespace {

// Everything a browser reported, in order, for assertions on whole sequences.
struct Recorder {
    // The lambdas capture this, so every connection is kept and dropped in the destructor before
    // the Recorder goes away.
    explicit Recorder(kwWB& c) {
        auto& k = connections;
        k.push_back(c.BeforeNavigate2.connect(
            [this](BrowserId, const std::string& url, bool, bool& cancel) {
                before.push_back(url);
                if (std::find(refuse.begin(), refuse.end(), url) != refuse.end()) {
                    cancel = true;
                }
            }));
        k.push_back(c.DocumentComplete.connect(
            [this](BrowserId, const std::string& url, bool top) { complete.push_back(url); }));
        // cancel follows suppressErrorPages. In LoadOutcomes this decides whether an error page
        // loads and completes.
        k.push_back(c.NavigateError.connect(
            [this](BrowserId, const std::string& url, long status, bool& cancel) {
                errors.push_back(status);
                cancel = suppressErrorPages;
            }));
        k.push_back(c.TitleChange.connect(
            [this](BrowserId, const std::string& t) { titles.push_back(t); }));
        k.push_back(
            c.ProgressChange.connect([this](BrowserId, long p, long) { progress.push_back(p); }));
        k.push_back(
            c.SetSecureLockIcon.connect([this](BrowserId, long level) { lock.push_back(level); }));
        // Command 2 sets canGoBack and any other command sets canGoForward; only the last value
        // reported is kept.
        k.push_back(c.CommandStateChange.connect([this](BrowserId, long command, bool enable) {
            (command == 2 ? canGoBack : canGoForward) = enable;
        }));
        // result is left as the control gave it unless acceptTls is set. The two certificate tests
        // show 0 lets the load go on.
        k.push_back(c.OnHTTPSecurityProblem.connect([this](BrowserId, long problem, long& result) {
            securityProblems.push_back(problem);
            if (acceptTls) {
                result = 0;
            }
        }));
    }
    ~Recorder() {
        for (auto& c : connections) {
            c.disconnect();
        }
    }
    std::vector<sigc::connection> connections;
    std::vector<std::string> before, complete, titles, refuse;
    std::vector<long> errors, progress, lock, securityProblems;
    bool suppressErrorPages = false;
    bool acceptTls = false;
    bool canGoBack = false, canGoForward = false;
};

class NavigationEvents : public ::testing::Test {
  protected:
    // /moved redirects to /second, and /broken answers 500 with an HTML body and a title.
    void SetUp() override {
        server_.Page("/", "<html><head><title>Home</title></head><body>home</body></html>");
        server_.Page("/second", "<html><head><title>Second</title></head><body>2</body></html>");
        server_.Redirect("/moved", "/second");
        server_.Serve("/broken", {500, "text/html", "<title>Oops</title>broken", {}});
        id_ = window_.AddBrowserAndWait();
        ASSERT_GT(id_, 0);
    }
    kwWB& C() { return window_.Control(); }

    TestServer server_;
    ControlWindow window_;
    BrowserId id_ = 0;
};

TEST_F(NavigationEvents, LoadOutcomes) {
    // A port that was just free: nothing listens there (low ports are refused by the
    // engine itself, before any connection).
    const int closedPort = [] {
        // The server is destroyed when the lambda ends, leaving a port that was bound a moment
        // ago.
        TestServer gone;
        return gone.Port();
    }();
    const std::string refused = "http://127.0.0.1:" + std::to_string(closedPort) + "/";
    // Traced: /broken with suppress gives [500], no completion, and the address stays where it
    // was; /missing without suppress gives [404] and its error page completes at /missing. The
    // error constant is narrowed to std::int32_t, so it compares as the signed value the long
    // vector holds.
    struct Case {
        std::string url;
        bool suppress;
        std::vector<long> errors;
        bool completes;
        std::string location;  // where the browser ends up ("" = unchanged)
    } cases[] = {
        {server_.Url("/"), false, {}, true, server_.Url("/")},
        {server_.Url("/moved"), false, {}, true, server_.Url("/second")},
        {server_.Url("/missing"), false, {404}, true, server_.Url("/missing")},
        {server_.Url("/broken"), true, {500}, false, ""},
        {refused, false, {static_cast<std::int32_t>(0x800C0004)}, true, refused},
        {refused, true, {static_cast<std::int32_t>(0x800C0004)}, false, ""},
    };
    for (const auto& c : cases) {
        // A fresh Recorder per case keeps each vector to this navigation. The address is read
        // before Navigate so "unchanged" can be checked.
        Recorder r(C());
        r.suppressErrorPages = c.suppress;
        const std::string before = C().LocationURL(id_);
        C().Navigate(id_, c.url);
        WaitFor([&] { return !r.complete.empty() || !r.errors.empty(); });
        Pump(300);  // an error page or late events would arrive now
        EXPECT_EQ(r.errors, c.errors) << c.url;
        EXPECT_EQ(!r.complete.empty(), c.completes) << c.url;
        EXPECT_EQ(C().LocationURL(id_), c.location.empty() ? before : c.location) << c.url;
        // The first check always sees the address asked for, before any redirect.
        ASSERT_FALSE(r.before.empty()) << c.url;
        EXPECT_EQ(r.before.front(), c.url);
    }
}

TEST_F(NavigationEvents, RedirectHopsPassTheCheckAndCanBeRefused) {
    Recorder r(C());
    // The first hop, /moved, passes. The redirect hop is cancelled at the check, so nothing
    // completes and the server never gets /second.
    r.refuse.push_back(server_.Url("/second"));
    C().Navigate(id_, server_.Url("/moved"));
    WaitFor([&] { return r.before.size() >= 2; });
    Pump(300);
    EXPECT_EQ(r.before, (std::vector<std::string>{server_.Url("/moved"), server_.Url("/second")}));
    EXPECT_TRUE(r.complete.empty());
    EXPECT_EQ(std::count(server_.Requests().begin(), server_.Requests().end(), "/second"), 0);
}

// Refused at the very first check: the fresh browser never loads anything, so its address stays
// empty.
TEST_F(NavigationEvents, ARefusedNavigationNeverReachesTheServer) {
    Recorder r(C());
    r.refuse.push_back(server_.Url("/second"));
    C().Navigate(id_, server_.Url("/second"));
    Pump(500);
    EXPECT_TRUE(r.complete.empty());
    EXPECT_EQ(std::count(server_.Requests().begin(), server_.Requests().end(), "/second"), 0);
    EXPECT_EQ(C().LocationURL(id_), "") << "nothing was ever loaded";
}

// Two loads leave a back entry and no forward one. Progress ends at -1 once the load is done, and
// the plain-http page leaves the lock level at 0.
TEST_F(NavigationEvents, TitleProgressHistoryAndLock) {
    Recorder r(C());
    ASSERT_TRUE(window_.NavigateAndWait(id_, server_.Url("/")));
    ASSERT_TRUE(window_.NavigateAndWait(id_, server_.Url("/second")));
    // The engine may report the title just after the load completes.
    WaitFor([&] { return !r.titles.empty() && r.titles.back() == "Second"; }, 3000);
    ASSERT_FALSE(r.titles.empty());
    EXPECT_EQ(r.titles.back(), "Second");
    EXPECT_EQ(C().LocationName(id_), "Second");
    EXPECT_EQ(C().ReadyState(id_), ready::kComplete);
    ASSERT_FALSE(r.progress.empty());
    EXPECT_EQ(r.progress.back(), -1);
    EXPECT_TRUE(r.canGoBack);
    EXPECT_FALSE(r.canGoForward);
    EXPECT_EQ(r.lock.back(), 0);

    // Three completions mean the two loads plus the one the back step causes.
    C().GoBack(id_);
    WaitFor([&] { return r.complete.size() >= 3; });
    EXPECT_EQ(C().LocationURL(id_), server_.Url("/"));
    // The forward command can be reported after that completion, so it gets its own wait.
    WaitFor([&] { return r.canGoForward; }, 2000);
    EXPECT_TRUE(r.canGoForward);
}

// Self-signed certificates: the handler is asked with the WinINet code; unless it says go
// on, the page does not load. (One certificate question per test: after a refused
// certificate the engine's network layer may cancel the next TLS load in the same process.)
TEST_F(NavigationEvents, ARefusedSelfSignedCertificateLoadsNothing) {
    // A server built with true serves TLS with a self-signed certificate. Without acceptTls, the
    // engine's error page is shown and no request reaches the server.
    TestServer tls(true);
    tls.Page("/", "<html><head><title>Secure</title></head><body>s</body></html>");
    Recorder r(C());
    C().Navigate(id_, tls.Url("/"));
    WaitFor([&] {
        return !r.titles.empty() && r.titles.back() == "This page cannot be displayed";
    });
    EXPECT_EQ(r.securityProblems, (std::vector<long>{12045}));
    ASSERT_FALSE(r.titles.empty());
    EXPECT_EQ(r.titles.back(), "This page cannot be displayed");
    EXPECT_TRUE(tls.Requests().empty()) << "no request went through the refused connection";
}

TEST_F(NavigationEvents, AnAcceptedSelfSignedCertificateLoadsThePage) {
    TestServer tls(true);
    tls.Page("/", "<html><head><title>Secure</title></head><body>s</body></html>");
    Recorder r(C());
    // Answering 0 lets the page load. The problem is still reported once, no navigation error
    // follows, and the lock level stays 0.
    r.acceptTls = true;
    C().Navigate(id_, tls.Url("/"));
    WaitFor([&] { return !r.titles.empty() && r.titles.back() == "Secure"; });
    EXPECT_EQ(r.securityProblems, (std::vector<long>{12045}));
    EXPECT_EQ(r.errors, std::vector<long>{});
    ASSERT_FALSE(r.titles.empty());
    EXPECT_EQ(r.titles.back(), "Secure");
    EXPECT_EQ(C().LocationURL(id_), tls.Url("/"));
    EXPECT_EQ(r.lock.back(), 0) << "an accepted bad certificate is not a secure page";
}

TEST_F(NavigationEvents, PageMessageBoxesCanBeSuppressed) {
    server_.Page("/dialogs",
                 "<html><head><title>start</title></head><body><script>"
                 "alert('hello'); var c = confirm('sure?');"
                 "document.title = 'confirm=' + c;</script></body></html>");
    // Page dialogs reach DocHostShowMessage only when silent is off.
    BrowserSettings s = C().Settings();
    s.silent = false;
    C().ApplySettings(s);
    std::vector<std::string> shown;
    // Every box is answered with 0, so confirm returns false, which the page writes into its
    // title. The handler is never disconnected, but the fixture's control lives only as long as
    // this test.
    C().DocHostShowMessage.connect(
        [&](BrowserId, const std::string& text, const std::string&, long type, long& result) {
            shown.push_back(text + "/" + std::to_string(type));
            result = 0;
        });
    Recorder r(C());
    ASSERT_TRUE(window_.NavigateAndWait(id_, server_.Url("/dialogs")));
    WaitFor([&] { return !r.titles.empty() && r.titles.back() == "confirm=false"; }, 3000);
    EXPECT_EQ(shown, (std::vector<std::string>{"hello/48", "sure?/33"}));
    EXPECT_EQ(r.titles.back(), "confirm=false");
}

TEST_F(NavigationEvents, ScriptErrorsAreReportedAndCanStopThePagesScripts) {
    server_.Page("/error",
                 "<html><head><title>Before</title></head><body><script>"
                 "document.title = 'Ran';</script><script>\nundefinedFunction();</script>"
                 "</body></html>");
    BrowserSettings s = C().Settings();
    s.silent = false;
    C().ApplySettings(s);
    struct Report {
        long line;
        std::string message;
    };
    std::vector<Report> reports;
    C().OnShowScriptError.connect([&](BrowserId, long line, long, long, const std::string& message,
                                      const std::string&, bool& continueRunning) {
        reports.push_back({line, message});
        // Answering false makes the control show the page again without scripts. That brings a
        // second completion, keeps the title "Before" and gives no second report.
        continueRunning = false;
    });
    Recorder r(C());
    ASSERT_TRUE(window_.NavigateAndWait(id_, server_.Url("/error")));
    WaitFor([&] { return !reports.empty(); }, 3000);
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_EQ(reports[0].line, 2);
    EXPECT_NE(reports[0].message.find("undefinedFunction"), std::string::npos);
    // The page is shown again without its scripts: the title stays the page's own.
    WaitFor([&] { return r.complete.size() >= 2; }, 5000);
    Pump(300);
    EXPECT_EQ(C().LocationName(id_), "Before");
    EXPECT_EQ(reports.size(), 1u);
}

TEST_F(NavigationEvents, SilentBrowsingShowsNoScriptErrors) {
    server_.Page("/error", "<html><body><script>undefinedFunction();</script></body></html>");
    int reports = 0;
    C().OnShowScriptError.connect([&](BrowserId, long, long, long, const std::string&,
                                      const std::string&, bool&) { ++reports; });
    // Browsers start silent by default, so the same error raises no report.
    ASSERT_TRUE(C().Settings().silent);
    ASSERT_TRUE(window_.NavigateAndWait(id_, server_.Url("/error")));
    Pump(300);
    EXPECT_EQ(reports, 0);
}

TEST_F(NavigationEvents, WindowCloseAsksTheHandler) {
    server_.Page("/closer",
                 "<html><body><script>setTimeout(function(){window.close();}, 50);"
                 "</script></body></html>");
    // For each answer, a new browser loads a page that calls window.close after 50 ms. Only asks
    // for that browser's id are counted, and the browser survives only when closing was cancelled.
    // The handler captures loop locals, so it is disconnected each round.
    for (bool keep : {true, false}) {
        BrowserId id = C().AddBrowser();
        int asked = 0;
        sigc::connection conn = C().WindowClosing.connect([&](BrowserId b, bool& cancel) {
            asked += b == id;
            cancel = keep;
        });
        C().Navigate(id, server_.Url("/closer"));
        WaitFor([&] { return asked > 0; }, 5000);
        Pump(100);
        conn.disconnect();
        EXPECT_EQ(asked, 1);
        auto ids = C().BrowserIds();
        EXPECT_EQ(std::count(ids.begin(), ids.end(), id), keep ? 1 : 0);
    }
}

TEST_F(NavigationEvents, HeaderEventsReportRequestsResponsesAndRedirects) {
    std::vector<std::string> begins;
    struct Response {
        std::string url, headers, redirect;
    };
    std::vector<Response> responses;
    C().ProtocolHandlerOnBeginTransaction.connect(
        [&](BrowserId, const std::string& url, const std::string&) { begins.push_back(url); });
    C().ProtocolHandlerOnResponse.connect([&](BrowserId, const std::string& url,
                                              const std::string& headers,
                                              const std::string& redirect, const std::string&) {
        responses.push_back({url, headers, redirect});
    });
    // Header events start switched off, so the first load records no transactions.
    ASSERT_TRUE(window_.NavigateAndWait(id_, server_.Url("/moved")));
    EXPECT_TRUE(begins.empty()) << "off until switched on";
    C().EnableHeaderEvents(true);
    ASSERT_TRUE(window_.NavigateAndWait(id_, server_.Url("/moved")));
    // Switched on, the redirect gives two transactions. The first response carries the Location
    // header and the redirect target; the second has no redirect.
    EXPECT_EQ(begins, (std::vector<std::string>{server_.Url("/moved"), server_.Url("/second")}));
    ASSERT_EQ(responses.size(), 2u);
    EXPECT_EQ(responses[0].url, server_.Url("/moved"));
    EXPECT_EQ(responses[0].redirect, server_.Url("/second"));
    EXPECT_NE(responses[0].headers.find("Location: /second"), std::string::npos);
    EXPECT_EQ(responses[1].url, server_.Url("/second"));
    EXPECT_EQ(responses[1].redirect, "");
}

TEST_F(NavigationEvents, DownloadControlFlagsReachTheEngine) {
    server_.Page("/rich",
                 "<html><head><title>Plain</title></head><body>"
                 "<img src='/pic.png'><iframe src='/framed'></iframe>"
                 "<script>document.title = 'Scripted';</script></body></html>");
    server_.Serve("/pic.png", {200, "image/png", "not really a png", {}});
    server_.Page("/framed", "<html><body>inner</body></html>");
    struct Case {
        std::uint32_t flags;
        bool image, frame;
        const char* title;
    } cases[] = {
        {0x70, true, true, "Scripted"},
        {0x70 & ~dlflag::kImages, false, true, "Scripted"},
        {0x70 | dlflag::kNoScripts, true, true, "Plain"},
        {0x70 | dlflag::kNoFrames, true, false, "Scripted"},
    };
    // Requests recorded before this load are skipped through first, so each case sees only its
    // own. Traced: 0x70 without kImages fetches the frame but not the image, and the script still
    // sets "Scripted".
    for (const auto& c : cases) {
        BrowserSettings s = C().Settings();
        s.downloadFlags = c.flags;
        C().ApplySettings(s);
        const std::size_t first = server_.Requests().size();
        ASSERT_TRUE(window_.NavigateAndWait(id_, server_.Url("/rich")));
        Pump(300);
        std::vector<std::string> requested(server_.Requests().begin() + first,
                                           server_.Requests().end());
        auto asked = [&](const char* path) {
            return std::count(requested.begin(), requested.end(), path) > 0;
        };
        EXPECT_EQ(asked("/pic.png"), c.image) << std::hex << c.flags;
        EXPECT_EQ(asked("/framed"), c.frame) << std::hex << c.flags;
        EXPECT_EQ(C().LocationName(id_), c.title) << std::hex << c.flags;
    }
}

TEST_F(NavigationEvents, BrowsersAreAddressedByIdAndOneIsInFront) {
    BrowserId second = C().AddBrowser();
    BrowserId third = C().AddBrowser();
    // Three browsers: the one from SetUp plus two. Adding browsers leaves id_ in front.
    EXPECT_EQ(C().BrowserCount(), 3);
    EXPECT_NE(second, third);
    EXPECT_EQ(C().FrontBrowser(), id_);
    C().BringToFront(third);
    EXPECT_EQ(C().FrontBrowser(), third);
    EXPECT_TRUE(C().RemoveBrowser(third));
    // Removing the same id twice fails the second time. An unknown id reads as an empty address
    // and its navigation is ignored.
    EXPECT_FALSE(C().RemoveBrowser(third));
    EXPECT_NE(C().FrontBrowser(), third);
    BrowserId fourth = C().AddBrowser();
    EXPECT_NE(fourth, third) << "ids are not reused at once";
    EXPECT_EQ(C().LocationURL(999), "");
    C().Navigate(999, server_.Url("/"));  // unknown ids are ignored
}

TEST_F(NavigationEvents, StartAddressAndHtmlText) {
    BrowserSettings s = C().Settings();
    s.startAddress = server_.Url("/second");
    C().ApplySettings(s);
    // The start address is applied before the browser is added, so the new browser opens there.
    BrowserId id = window_.AddBrowserAndWait();
    EXPECT_EQ(C().LocationURL(id), server_.Url("/second"));
    Recorder r(C());
    // The HTML loads under the given base address, which becomes LocationURL. GoHome then returns
    // to the start address.
    C().LoadHtml(id, "<html><head><title>Stream Test</title></head><body>x</body></html>",
                 "http://example.invalid/base/");
    WaitFor([&] { return !r.titles.empty() && r.titles.back() == "Stream Test"; });
    EXPECT_EQ(C().LocationURL(id), "http://example.invalid/base/");
    C().GoHome(id);
    WaitFor([&] { return C().LocationURL(id) == server_.Url("/second"); });
    EXPECT_EQ(C().LocationURL(id), server_.Url("/second"));
}

}  // namespace
}  // namespace vz::test

namespace vz::test {
namespace {

// The engine refuses a web page's links to local files by itself, before any policy
// decision; the control reports such a click so the program's check still sees it.
TEST_F(NavigationEvents, LinksToLocalFilesReachTheCheck) {
    // The script clicks the file link 50 ms after load, so the second check shows the file address
    // right after the page's own.
    server_.Page("/local",
                 "<html><body><a id='l' href='file:///etc/passwd'>x</a>"
                 "<script>setTimeout(function () {"
                 "document.getElementById('l').click(); }, 50);</script></body></html>");
    Recorder r(C());
    ASSERT_TRUE(window_.NavigateAndWait(id_, server_.Url("/local")));
    WaitFor([&] { return r.before.size() >= 2; }, 3000);
    EXPECT_EQ(r.before, (std::vector<std::string>{server_.Url("/local"), "file:///etc/passwd"}));
}

}  // namespace
}  // namespace vz::test

namespace vz::test {
namespace {

// The UI flags reach the page as the user style sheets of the engine: "Display Scrollbars"
// off gives the page no scroll bars, "Allow Text Selection" off makes its text
// unselectable. The page reports the styles it computes in its title.
TEST_F(NavigationEvents, UiFlagsReachThePage) {
    // The page writes its computed scrollbar-width and user-select, falling back to the prefixed
    // name, into its title.
    server_.Page(
        "/styles",
        "<html><body><p id='p'>text</p><script>"
        "var html = getComputedStyle(document.documentElement);"
        "var p = getComputedStyle(document.getElementById('p'));"
        "document.title = html.getPropertyValue('scrollbar-width') + ' ' +"
        " (p.getPropertyValue('user-select') || p.getPropertyValue('-webkit-user-select'));"
        "</script></body></html>");
    // 0x40084 is the base value for each case. Traced: adding kNoScrollBars turns "auto text" into
    // "none text"; adding kNoTextSelection turns it into "auto none".
    struct Case {
        std::uint32_t flags;
        const char* title;
    } cases[] = {
        {0x40084, "auto text"},
        {0x40084 | uiflag::kNoScrollBars, "none text"},
        {0x40084 | uiflag::kNoTextSelection, "auto none"},
    };
    for (const auto& c : cases) {
        BrowserSettings s = C().Settings();
        s.uiFlags = c.flags;
        C().ApplySettings(s);
        ASSERT_TRUE(window_.NavigateAndWait(id_, server_.Url("/styles")));
        // The title is set by script after the load completes, so it is waited for.
        WaitFor([&] { return C().LocationName(id_) == c.title; }, 3000);
        EXPECT_EQ(C().LocationName(id_), c.title) << std::hex << c.flags;
    }
}

}  // namespace
}  // namespace vz::test

#include "browser/control/kwWBPrivate.h"

namespace vz::test {
namespace {

// A crashed or killed web process brings its browser back on the home address, but at
// most three times a minute, so a page that crashes the engine cannot loop the kiosk.
TEST_F(NavigationEvents, ACrashedPageComesBackOnTheHomeAddressAFewTimesAMinute) {
    // Each round first loads "/" so the browser is away from the home address, which makes a
    // return home visible.
    ASSERT_TRUE(window_.NavigateAndWait(id_, server_.Url("/second")));
    Browser* b = C().Internals().Find(id_);
    ASSERT_NE(b, nullptr);
    const std::string home = GetEngineOptions().homeAddress;
    for (int crash = 1; crash <= 4; ++crash) {
        ASSERT_TRUE(window_.NavigateAndWait(id_, server_.Url("/")));
        // Ends the view's web process, giving the control the same path as a crash.
        webkit_web_view_terminate_web_process(b->view);
        // The first three rounds must come back home within 3000 ms. The fourth, inside the same
        // minute, must stay uninitialized and away from home.
        const bool back = WaitFor([&] { return C().LocationURL(id_) == home; }, 3000);
        if (crash <= 3) {
            EXPECT_TRUE(back) << "crash " << crash;
        } else {
            // The fourth crash in a minute: the browser is left as the crash left it.
            Pump(500);
            EXPECT_NE(C().LocationURL(id_), home);
            EXPECT_EQ(C().ReadyState(id_), ready::kUninitialized);
        }
    }
}

}  // namespace
}  // namespace vz::test
