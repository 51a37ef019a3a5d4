// Documents, pictures and the page commands with dialogs of the real control.

#include <cairo.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <gtk/gtk.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "EngineTestSupport.h"
#include "TempDir.h"
#include "browser/control/EngineDialogs.h"
#include "browser/control/GObjectPtr.h"

namespace vz::test {
namespace {

using ::testing::HasSubstr;
using ::testing::Not;

// Lets a GLib-allocated string, such as the URI that g_filename_to_uri returns, be held in a
// std::unique_ptr and freed with g_free instead of delete.
struct GFreeDeleter {
    void operator()(gchar* p) const { g_free(p); }
};
using GCharPtrForTest = std::unique_ptr<gchar, GFreeDeleter>;

// Every label text inside a widget tree, internal children included (dialog buttons and
// content areas are internal children of a GtkDialog).
void CollectLabels(GtkWidget* widget, std::vector<std::string>& texts) {
    // The widget is checked before its children, so texts come in the order of a depth-first walk,
    // with a container's own label text ahead of any deeper ones.
    if (GTK_IS_LABEL(widget)) {
        texts.push_back(gtk_label_get_text(GTK_LABEL(widget)));
    }
    if (GTK_IS_CONTAINER(widget)) {
        // gtk_container_forall also visits internal children, which gtk_container_foreach skips;
        // without it a dialog's buttons and content area would be missed. The lambda captures
        // nothing, so it converts to the C callback type and gets the vector back through the data
        // pointer.
        gtk_container_forall(
            GTK_CONTAINER(widget),
            [](GtkWidget* child, gpointer data) {
                CollectLabels(child, *static_cast<std::vector<std::string>*>(data));
            },
            &texts);
    }
}

// Joins every label text with a newline after each, so a test can match a piece with HasSubstr no
// matter which label holds it; a tree without labels gives an empty string.
std::string LabelText(GtkWidget* dialog) {
    std::vector<std::string> texts;
    CollectLabels(dialog, texts);
    std::string all;
    for (const auto& t : texts) {
        all += t + "\n";
    }
    return all;
}

// Depth-first search by the name set with gtk_widget_set_name; it returns the first match in
// visiting order, or null when no widget in the tree has that name.
GtkWidget* FindByName(GtkWidget* widget, const std::string& name) {
    if (name == gtk_widget_get_name(widget)) {
        return widget;
    }
    GtkWidget* found = nullptr;
    if (GTK_IS_CONTAINER(widget)) {
        // The C callback takes only one data pointer, so the name sought and the place for the
        // result travel together in this struct.
        struct Search {
            const std::string* name;
            GtkWidget** found;
        } search{&name, &found};
        gtk_container_forall(
            GTK_CONTAINER(widget),
            [](GtkWidget* child, gpointer data) {
                auto* s = static_cast<Search*>(data);
                // gtk_container_forall cannot be stopped early, so once a match is found the
                // remaining siblings are passed over without searching their subtrees.
                if (!*s->found) {
                    *s->found = FindByName(child, *s->name);
                }
            },
            &search);
    }
    return found;
}

// Answers the control's dialogs while it lives.
class DialogObserverScope {
  public:
    // The observer set here usually captures a test's locals by reference; clearing it with
    // nullptr in the destructor keeps it from being called after those locals are gone.
    explicit DialogObserverScope(EngineDialogObserver observer) {
        SetEngineDialogObserver(std::move(observer));
    }
    ~DialogObserverScope() { SetEngineDialogObserver(nullptr); }
};

// Reads the whole file as raw bytes; a file that cannot be opened gives an empty string, which the
// callers' size checks then reject.
std::string ReadFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Reads four bytes at offset as a little-endian value, starting from the highest byte and shifting
// each earlier byte in below it: the bytes 36 00 00 00 give 54. The caller must make sure offset +
// 3 is inside the string.
std::int32_t LittleEndian32(const std::string& bytes, std::size_t offset) {
    std::uint32_t v = 0;
    for (int i = 3; i >= 0; --i) {
        v = (v << 8) | static_cast<unsigned char>(bytes[offset + i]);
    }
    // Returned signed because a BMP height field can be negative, which marks rows stored
    // top-down; the bitmap test compares its absolute value.
    return static_cast<std::int32_t>(v);
}

// Each test gets a window holding the control with one browser already added and loaded, plus a
// local HTTP server; id_ is that browser and is what every control call in the tests addresses.
class DocumentTest : public ::testing::Test {
  protected:
    // Adding the browser and waiting for it here means no test has to deal with a browser that is
    // not ready yet.
    void SetUp() override { id_ = window_.AddBrowserAndWait(); }

    kwWB& Control() { return window_.Control(); }
    // The control's dialogs are modal and owned by the window it sits in.
    void ExpectOwnedModal(GtkWidget* dialog) {
        EXPECT_EQ(gtk_window_get_transient_for(GTK_WINDOW(dialog)), GTK_WINDOW(window_.Window()));
        EXPECT_TRUE(gtk_window_get_modal(GTK_WINDOW(dialog)));
    }
    // Navigates the fixture's browser to a path on server_ and waits; it returns false when
    // loading fails, so tests wrap it in ASSERT_TRUE and stop right there.
    bool Open(const std::string& path) { return window_.NavigateAndWait(id_, server_.Url(path)); }

    ControlWindow window_;
    TestServer server_;
    BrowserId id_ = 0;
};
using SnapshotTest = DocumentTest;
using PageCommandTest = DocumentTest;

// Every element here feeds one of the collections that
// ReadsPropertiesAndCollectionsOfTheTopDocument checks: the inline script sets the cookie, the
// form's inputs carry the names of the form's own properties, and the anchors cover a duplicate,
// an empty href and one with no href.
constexpr const char* kFixturePage = R"(<!DOCTYPE html>
<html><head><title>Doc fixture</title>
<script>document.cookie = "flavour=mint; path=/";</script>
<script src="/ext.js"></script>
</head><body>
<p>Some visible words</p>
<a href="/a">First</a> <a href="/a">Again</a> <a href="">Self</a> <a name="nohref">Plain</a>
<img src="/pic.png" alt="A picture">
<embed src="/clip.svg" type="image/svg+xml" width="320" height="240">
<form name="login" action="/submit" method="post">
<input name="action"><input name="name"><input name="method">
</form>
<iframe src="/child.html" name="kid"></iframe>
</body></html>)";

// /pic.png is not registered; the test reads only the img element's src and alt, not the picture
// itself.
void ServeFixture(TestServer& server) {
    server.Page("/doc.html", kFixturePage);
    server.Serve("/ext.js", {200, "application/javascript", "var external = 1;", {}});
    server.Serve("/clip.svg", {200,
                               "image/svg+xml",
                               "<svg xmlns='http://www.w3.org/2000/svg' width='10' height='10'/>",
                               {}});
    server.Page("/child.html", "<html><head><title>Child</title></head><body>c</body></html>");
}

TEST_F(DocumentTest, ReadsPropertiesAndCollectionsOfTheTopDocument) {
    ServeFixture(server_);
    ASSERT_TRUE(Open("/doc.html"));

    // Document returns an empty optional for a browser it does not know, as
    // UnknownBrowserHasNoDocument shows, hence the ASSERT before any dereference.
    std::optional<DocumentObject> doc = Control().Document(id_);
    ASSERT_TRUE(doc);
    EXPECT_EQ(doc->title, "Doc fixture");
    EXPECT_EQ(doc->domain, "127.0.0.1");
    EXPECT_EQ(doc->url, server_.Url("/doc.html"));
    EXPECT_EQ(doc->urlUnencoded, server_.Url("/doc.html"));
    EXPECT_EQ(doc->protocol, "HyperText Transfer Protocol");
    EXPECT_THAT(doc->cookie, HasSubstr("flavour=mint"));
    // Empty because the page was opened directly and not reached from another page.
    EXPECT_EQ(doc->referrer, "");
    EXPECT_FALSE(doc->lastModified.empty());
    EXPECT_THAT(doc->innerHTML, HasSubstr("<title>Doc fixture</title>"));
    EXPECT_THAT(doc->outerText, HasSubstr("Some visible words"));
    EXPECT_THAT(doc->outerText, Not(HasSubstr("<p>")));
    EXPECT_FALSE(doc->isFrameset);

    // Duplicates stay (the report removes them); an empty href is the page itself; an
    // anchor without href is no link.
    ASSERT_EQ(doc->links.size(), 3u);
    EXPECT_EQ(doc->links[0].href, server_.Url("/a"));
    EXPECT_EQ(doc->links[0].text, "First");
    EXPECT_EQ(doc->links[1].href, server_.Url("/a"));
    EXPECT_EQ(doc->links[1].text, "Again");
    // The empty href resolves to the page's own address, and the anchor with only a name is left
    // out, which is why the count above is three.
    EXPECT_EQ(doc->links[2].href, server_.Url("/doc.html"));

    ASSERT_EQ(doc->images.size(), 1u);
    EXPECT_EQ(doc->images[0].src, server_.Url("/pic.png"));
    EXPECT_EQ(doc->images[0].alt, "A picture");

    // Scripts come in document order: the inline one has an empty src and its own text, while the
    // external one has its resolved address and empty text rather than the body of the fetched
    // file.
    ASSERT_EQ(doc->scripts.size(), 2u);
    EXPECT_EQ(doc->scripts[0].src, "");
    EXPECT_EQ(doc->scripts[0].text, R"(document.cookie = "flavour=mint; path=/";)");
    EXPECT_EQ(doc->scripts[1].src, server_.Url("/ext.js"));
    EXPECT_EQ(doc->scripts[1].text, "");

    ASSERT_EQ(doc->embeds.size(), 1u);
    EXPECT_EQ(doc->embeds[0].src, server_.Url("/clip.svg"));
    EXPECT_EQ(doc->embeds[0].width, "320");
    EXPECT_EQ(doc->embeds[0].height, "240");

    // Inputs named like the form's properties must not hide them.
    ASSERT_EQ(doc->forms.size(), 1u);
    EXPECT_EQ(doc->forms[0].name, "login");
    // The action is resolved against the page into a full address, while the method is reported as
    // written in the markup.
    EXPECT_EQ(doc->forms[0].action, server_.Url("/submit"));
    EXPECT_EQ(doc->forms[0].method, "post");

    ASSERT_EQ(doc->iframes.size(), 1u);
    EXPECT_EQ(doc->iframes[0].src, server_.Url("/child.html"));
    EXPECT_EQ(doc->iframes[0].name, "kid");
}

TEST_F(DocumentTest, UnencodedAddressDecodesLikeDecodeUri) {
    struct Case {
        const char* path;  // as requested
        const char* tail;  // what the unencoded address ends with
    } cases[] = {
        {"/u1.html", "/u1.html"},
        {"/u2.html#two%20words", "/u2.html#two words"},
        // Reserved characters stay escaped, as decodeURI leaves them.
        {"/u3.html#a%2Fb%20c", "/u3.html#a%2Fb c"},
        {"/u4.html#caf%C3%A9", "/u4.html#caf\xC3\xA9"},
        // A broken escape makes decoding fail: the address is given as it is.
        {"/u5.html#bad%E0%A4%A", "/u5.html#bad%E0%A4%A"},
    };
    // The fragment after '#' is never sent to the server, so only the part before it is
    // registered; the full address, fragment included, is what gets opened.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        std::string file(c.path);
        // With no '#', find gives npos and substr keeps the whole path: "/u1.html" stays
        // "/u1.html", while "/u2.html#two%20words" becomes "/u2.html".
        file = file.substr(0, file.find('#'));
        server_.Page(file, "<html><head><title>u</title></head><body>u</body></html>");
        ASSERT_TRUE(Open(c.path));
        std::optional<DocumentObject> doc = Control().Document(id_);
        ASSERT_TRUE(doc);
        // url keeps the escapes exactly as requested; only urlUnencoded is decoded.
        EXPECT_EQ(doc->url, server_.Url(c.path));
        EXPECT_EQ(doc->urlUnencoded, server_.Url(c.tail));
    }
}

TEST_F(DocumentTest, ProtocolNamesTheScheme) {
    TempDir dir;
    const std::filesystem::path file = dir / "local.html";
    // The temporary stream is closed at the end of the statement, so the file is complete before
    // the browser opens it.
    std::ofstream(file) << "<html><head><title>Local</title></head><body>l</body></html>";
    // Builds a file: URI from the absolute temp path; errors are not asked for, and the owning
    // pointer frees the result with g_free.
    GCharPtrForTest fileUri(g_filename_to_uri(file.c_str(), nullptr, nullptr));
    server_.Page("/p.html", "<html><head><title>p</title></head><body>p</body></html>");

    struct Case {
        std::string url;
        const char* protocol;
    } cases[] = {
        {server_.Url("/p.html"), "HyperText Transfer Protocol"},
        {fileUri.get(), "File Protocol"},
        {"about:blank", "ABOUT Protocol"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.url);
        ASSERT_TRUE(window_.NavigateAndWait(id_, c.url));
        std::optional<DocumentObject> doc = Control().Document(id_);
        ASSERT_TRUE(doc);
        EXPECT_EQ(doc->protocol, c.protocol);
    }
}

TEST_F(DocumentTest, FramesetPagesAreRecognised) {
    server_.Page("/frames.html",
                 "<html><head><title>Frames</title></head><frameset cols='50%,50%'>"
                 "<frame src='/left.html' name='left'><frame src='/right.html'></frameset></html>");
    server_.Page("/left.html", "<html><body>left</body></html>");
    server_.Page("/right.html", "<html><body>right</body></html>");
    server_.Page("/plain.html", "<html><head><title>Plain</title></head><body>x</body></html>");

    ASSERT_TRUE(Open("/frames.html"));
    // IsFrameset and the document's isFrameset flag are checked on the same page and must agree.
    EXPECT_TRUE(Control().IsFrameset(id_));
    std::optional<DocumentObject> doc = Control().Document(id_);
    ASSERT_TRUE(doc);
    EXPECT_TRUE(doc->isFrameset);
    EXPECT_EQ(doc->title, "Frames");
    EXPECT_TRUE(doc->iframes.empty());  // frames of a frameset are no inline frames

    ASSERT_TRUE(Open("/plain.html"));
    // The flag follows the current page and is false again once an ordinary page replaces the
    // frameset.
    EXPECT_FALSE(Control().IsFrameset(id_));
}

TEST_F(DocumentTest, UnknownBrowserHasNoDocument) {
    // An id 100 past the fixture's own browser stands for one that was never added.
    const BrowserId unknown = static_cast<BrowserId>(id_ + 100);
    EXPECT_FALSE(Control().Document(unknown));
    EXPECT_FALSE(Control().ActiveFrameDocument(unknown));
    EXPECT_FALSE(Control().IsFrameset(unknown));
}

TEST_F(DocumentTest, ActiveFrameDocumentFollowsTheFocus) {
    TestServer other;  // another port: another origin
    const std::string inner =
        "<html><head><title>Inner</title></head>"
        "<body onload=\"document.getElementById('q').focus()\"><input id='q'></body></html>";
    server_.Page("/inner.html", inner);
    other.Page("/inner.html", inner);
    server_.Page("/same.html",
                 "<html><head><title>Top same</title></head><body>"
                 "<iframe src='/inner-passive.html' "
                 "onload=\"this.contentDocument.getElementById('q').focus()\"></iframe>"
                 "</body></html>");
    server_.Page(
        "/inner-passive.html",
        "<html><head><title>Passive inner</title></head><body><input id='q'></body></html>");
    server_.Page("/nested.html",
                 "<html><head><title>Top nested</title></head><body>"
                 "<iframe src='/middle.html'></iframe></body></html>");
    server_.Page("/middle.html",
                 "<html><head><title>Middle</title></head><body>"
                 "<iframe src='/inner.html'></iframe></body></html>");
    server_.Page("/cross.html",
                 "<html><head><title>Top cross</title></head><body>"
                 "<iframe onload='this.focus()' src='" +
                     other.Url("/inner.html") + "'></iframe></body></html>");
    server_.Page("/nofocus.html",
                 "<html><head><title>Top alone</title></head><body>"
                 "<iframe src='/child.html'></iframe></body></html>");
    server_.Page("/child.html", "<html><head><title>Child</title></head><body>c</body></html>");

    // Four ways focus can end up: a same-origin frame focused by its parent's onload, a frame two
    // levels deep that focuses its own input, a frame from another origin, and a page where
    // nothing in any frame takes focus.
    struct Case {
        const char* path;
        const char* title;      // of the active document
        const char* framePath;  // its address on server_
    } cases[] = {
        {"/same.html", "Passive inner", "/inner-passive.html"},
        {"/nested.html", "Inner", "/inner.html"},
        {"/cross.html", "Top cross", "/cross.html"},
        {"/nofocus.html", "Top alone", "/nofocus.html"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        ASSERT_TRUE(Open(c.path));
        std::optional<DocumentObject> doc = Control().ActiveFrameDocument(id_);
        ASSERT_TRUE(doc);
        EXPECT_EQ(doc->title, c.title);
        // For the cross-origin and unfocused cases the active document is the top page itself, so
        // framePath repeats the page's path.
        EXPECT_EQ(doc->url, server_.Url(c.framePath));
        // The top document is still the page's own.
        std::optional<DocumentObject> top = Control().Document(id_);
        ASSERT_TRUE(top);
        EXPECT_EQ(top->url, server_.Url(c.path));
    }

    // A frame's document knows the page that loaded it.
    ASSERT_TRUE(Open("/same.html"));
    std::optional<DocumentObject> frame = Control().ActiveFrameDocument(id_);
    ASSERT_TRUE(frame);
    // The frame was loaded by /same.html, so that page's address is the frame document's referrer.
    EXPECT_EQ(frame->referrer, server_.Url("/same.html"));
}

// A page whose left half is red and right half blue, so that a picture shows whether the
// whole page was scaled into it.
constexpr const char* kTwoColourPage =
    "<html><body style='margin:0'>"
    "<div style='position:fixed;left:0;top:0;width:50%;height:100%;background:rgb(255,0,0)'>"
    "</div><div style='position:fixed;right:0;top:0;width:50%;height:100%;"
    "background:rgb(0,0,255)'></div></body></html>";

// Plain channel values from 0 to 255, compared with a tolerance by ExpectNear.
struct Rgb {
    int r, g, b;
};

// Row y starts y * stride bytes in and pixel x is 4 bytes per pixel further on. Copying the 4
// bytes into a native uint32 lets the shifts pick R, G and B correctly whatever the byte order:
// pure red reads as 0xFFFF0000, giving {255, 0, 0}. Alpha is dropped.
Rgb PixelOf(const Picture& p, int x, int y) {
    // Cairo's ARGB32 in native byte order: B, G, R, A in memory on little-endian machines.
    std::uint32_t v = 0;
    std::memcpy(&v, p.pixels.data() + static_cast<std::size_t>(y) * p.stride + x * 4, 4);
    return {static_cast<int>((v >> 16) & 0xff), static_cast<int>((v >> 8) & 0xff),
            static_cast<int>(v & 0xff)};
}

// A tolerance of 24 per channel allows for blending where scaling smooths the border between the
// two halves.
void ExpectNear(Rgb actual, Rgb expected) {
    EXPECT_NEAR(actual.r, expected.r, 24);
    EXPECT_NEAR(actual.g, expected.g, 24);
    EXPECT_NEAR(actual.b, expected.b, 24);
}

TEST_F(SnapshotTest, DrawPageScalesTheWholeVisiblePage) {
    server_.Page("/colours.html", kTwoColourPage);
    ASSERT_TRUE(Open("/colours.html"));
    Pump(200);  // let the first frame be painted

    // 120 by 90 is far smaller than the view, so the page has to be scaled down to fit.
    std::optional<Picture> picture = Control().DrawPage(id_, 120, 90);
    ASSERT_TRUE(picture);
    EXPECT_EQ(picture->width, 120);
    EXPECT_EQ(picture->height, 90);
    ASSERT_GE(picture->stride, 120 * 4);
    // Rows can be padded, so the buffer holds stride bytes for each of the 90 rows and not just
    // width * 4.
    ASSERT_EQ(picture->pixels.size(), static_cast<std::size_t>(picture->stride) * 90);
    // x 10 and 50 fall in the left half of 120 (below 60) and x 70 and 110 in the right, each
    // probed near the top and the bottom, so a cropped drawing would fail at least one probe.
    ExpectNear(PixelOf(*picture, 10, 10), {255, 0, 0});
    ExpectNear(PixelOf(*picture, 50, 80), {255, 0, 0});
    ExpectNear(PixelOf(*picture, 70, 10), {0, 0, 255});
    ExpectNear(PixelOf(*picture, 110, 80), {0, 0, 255});
}

// Refused cases: a browser that was never added, a zero width, a negative height, and a width of
// 100000, which is too large to draw.
TEST_F(SnapshotTest, DrawPageRefusesWhatCannotBeDrawn) {
    struct Case {
        BrowserId id;
        int width, height;
    } cases[] = {
        {static_cast<BrowserId>(id_ + 100), 50, 50},
        {id_, 0, 50},
        {id_, 50, -1},
        {id_, 100000, 50},
    };
    for (const Case& c : cases) {
        // Tags each failure with its id and size so the failing case can be told from the others.
        SCOPED_TRACE(testing::Message() << c.id << " " << c.width << "x" << c.height);
        EXPECT_FALSE(Control().DrawPage(c.id, c.width, c.height));
    }
}

// Fixed BMP header offsets: file size at 2, pixel data offset at 10, width at 18, height at 22 and
// bits per pixel at 28. A 14-byte file header plus a 40-byte info header give the 54 bytes that
// must come before any pixel.
TEST_F(SnapshotTest, SaveAsBitmapWritesA24BitBmpOfTheVisibleSize) {
    server_.Page("/colours.html", kTwoColourPage);
    ASSERT_TRUE(Open("/colours.html"));
    Pump(200);
    TempDir dir;
    const std::filesystem::path path = dir / "page.bmp";

    ASSERT_TRUE(Control().SaveAsBitmap(id_, path.string()));
    const std::string bmp = ReadFile(path);
    ASSERT_GT(bmp.size(), 54u);
    EXPECT_EQ(bmp.substr(0, 2), "BM");
    EXPECT_EQ(static_cast<std::size_t>(LittleEndian32(bmp, 2)), bmp.size());
    const int width = LittleEndian32(bmp, 18);
    const int height = LittleEndian32(bmp, 22);
    EXPECT_EQ(width, gtk_widget_get_allocated_width(Control().Widget()));
    // abs because the writer may store rows top-down, which gives a negative height; either way it
    // must equal the view's allocated height.
    EXPECT_EQ(std::abs(height), gtk_widget_get_allocated_height(Control().Widget()));
    EXPECT_EQ(static_cast<unsigned char>(bmp[28]), 24);  // bits per pixel
    // The first stored pixel is at the left edge: red, stored as B, G, R.
    const std::size_t data = static_cast<std::size_t>(LittleEndian32(bmp, 10));
    ASSERT_GT(bmp.size(), data + 3);
    // The red half covers the full height, so the first stored pixel is red whether rows run
    // bottom-up or top-down; in B, G, R order, byte 2 is red and byte 0 is blue.
    EXPECT_NEAR(static_cast<unsigned char>(bmp[data + 2]), 255, 24);
    EXPECT_NEAR(static_cast<unsigned char>(bmp[data]), 0, 24);
    // Nothing but the picture is left in the folder.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.Path()),
                            std::filesystem::directory_iterator()),
              1);
}

// Failing cases: a parent folder that does not exist, a parent that is a plain file, an empty
// path, and an unknown browser with a path that would otherwise be valid.
TEST_F(SnapshotTest, SaveAsBitmapFailsWhereNothingCanBeWritten) {
    server_.Page("/p.html", "<html><body style='background:#0f0'>p</body></html>");
    ASSERT_TRUE(Open("/p.html"));
    TempDir dir;
    std::ofstream(dir / "file.txt") << "x";
    struct Case {
        BrowserId id;
        std::string path;
    } cases[] = {
        {id_, (dir / "missing" / "page.bmp").string()},
        {id_, (dir / "file.txt" / "page.bmp").string()},
        {id_, ""},
        {static_cast<BrowserId>(id_ + 100), (dir / "page.bmp").string()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        EXPECT_FALSE(Control().SaveAsBitmap(c.id, c.path));
    }
    // Only the unknown-browser case aims at dir/page.bmp; its absence shows the refusal wrote
    // nothing, not even a partial file.
    EXPECT_FALSE(std::filesystem::exists(dir / "page.bmp"));
}

TEST_F(SnapshotTest, ANeverShownViewGivesNoPicture) {
    // This control is never put into a window, so nothing is ever painted for its browser.
    kwWB hidden;  // in no window: its views are never realized
    const BrowserId id = hidden.AddBrowser();
    // Adding the browser still succeeds and gives a positive id; it is only drawing and saving
    // that must fail.
    ASSERT_GT(id, 0);
    Pump(100);
    TempDir dir;
    EXPECT_FALSE(hidden.SaveAsBitmap(id, (dir / "page.bmp").string()));
    EXPECT_FALSE(hidden.DrawPage(id, 40, 40));
    EXPECT_FALSE(std::filesystem::exists(dir / "page.bmp"));
}

TEST_F(PageCommandTest, CertificateDialogShowsTheServerCertificate) {
    TestServer secure(true);
    secure.Page("/s.html", "<html><head><title>Secure</title></head><body>s</body></html>");
    server_.Page("/plain.html", "<html><head><title>Plain</title></head><body>p</body></html>");
    // The fixture certificate is self-signed: allow it as a visitor's handler would.
    sigc::connection allow =
        Control().OnHTTPSecurityProblem.connect([](BrowserId, long, long& result) { result = 0; });

    // One entry for each dialog shown: its title and every label text it holds.
    std::vector<std::pair<std::string, std::string>> shown;  // title, labels
    // The observer is called while the dialog is up, and it answers OK on the dialog's behalf, so
    // shown has grown by the time ShowCertificate returns.
    DialogObserverScope observer([&](const std::string& title, GtkWidget* dialog) {
        ExpectOwnedModal(dialog);
        shown.push_back({title, LabelText(dialog)});
        return static_cast<int>(GTK_RESPONSE_OK);
    });

    ASSERT_TRUE(window_.NavigateAndWait(id_, secure.Url("/s.html")));
    // Waits further until the document reports the secure page's title before reading its
    // properties.
    ASSERT_TRUE(WaitFor([&] {
        auto doc = Control().Document(id_);
        return doc && doc->title == "Secure";
    }));
    std::optional<DocumentObject> doc = Control().Document(id_);
    ASSERT_TRUE(doc);
    // The https scheme is named with "with Privacy" appended, unlike the plain http pages of the
    // other tests.
    EXPECT_EQ(doc->protocol, "HyperText Transfer Protocol with Privacy");

    Control().ShowCertificate(id_);
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].first, "Certificate");
    EXPECT_THAT(shown[0].second, HasSubstr("CN=127.0.0.1"));
    EXPECT_THAT(shown[0].second, HasSubstr("localhost"));  // its DNS name
    EXPECT_THAT(shown[0].second, HasSubstr("2126"));       // valid to
    EXPECT_THAT(shown[0].second, Not(HasSubstr("not sent over a secure connection")));

    // On a plain http page the same command still shows a Certificate dialog, but one with a
    // notice and no certificate subject.
    ASSERT_TRUE(Open("/plain.html"));
    Control().ShowCertificate(id_);
    ASSERT_EQ(shown.size(), 2u);
    EXPECT_EQ(shown[1].first, "Certificate");
    EXPECT_THAT(shown[1].second, HasSubstr("This page was not sent over a secure connection."));
    EXPECT_THAT(shown[1].second, Not(HasSubstr("CN=")));
    // Detaches the handler from the control before the test's locals go away.
    allow.disconnect();
}

TEST_F(PageCommandTest, PropertiesDialogDescribesThePage) {
    const std::string body =
        "<html><head><title>Props page</title></head><body>Properties</body></html>";
    // The explicit Last-Modified header is what lets the dialog be checked for the 2015 year
    // below.
    server_.Serve("/props.html", {200,
                                  "text/html; charset=utf-8",
                                  body,
                                  {{"Last-Modified", "Wed, 21 Oct 2015 07:28:00 GMT"}}});
    ASSERT_TRUE(Open("/props.html"));

    std::string title;
    std::string labels;
    DialogObserverScope observer([&](const std::string& t, GtkWidget* dialog) {
        ExpectOwnedModal(dialog);
        title = t;
        labels = LabelText(dialog);
        return static_cast<int>(GTK_RESPONSE_OK);
    });
    Control().ShowPageProperties(id_);
    std::optional<DocumentObject> doc = Control().Document(id_);
    ASSERT_TRUE(doc);
    EXPECT_EQ(title, "Properties");
    EXPECT_THAT(labels, HasSubstr("Props page"));
    EXPECT_THAT(labels, HasSubstr(server_.Url("/props.html")));
    EXPECT_THAT(labels, HasSubstr("HyperText Transfer Protocol"));
    EXPECT_THAT(labels, HasSubstr("text/html"));
    // The size shown must be the byte count of the served body, with the unit written after it.
    EXPECT_THAT(labels, HasSubstr(std::to_string(body.size()) + " bytes"));
    EXPECT_THAT(labels, HasSubstr(doc->lastModified));
    EXPECT_THAT(labels, HasSubstr("2015"));
}

TEST_F(PageCommandTest, SavePageWritesMhtmlAtThePathItIsGiven) {
    server_.Page("/save.html",
                 "<html><head><title>Save me</title></head><body>Saved words</body></html>");
    ASSERT_TRUE(Open("/save.html"));
    TempDir dir;
    const std::filesystem::path fresh = dir / "fresh.mht";
    // A file there is replaced; a link there is replaced itself and never written through.
    const std::filesystem::path existing = dir / "existing.mht";
    std::ofstream(existing) << "old";
    const std::filesystem::path outside = dir / "settings.sqlite";
    std::ofstream(outside) << "keep";
    const std::filesystem::path link = dir / "link.mht";
    // link.mht points at a file outside the save targets; its contents must come through every
    // save unchanged.
    std::filesystem::create_symlink(outside, link);

    int dialogs = 0;
    // Cancels any dialog that shows up and counts it, so a save that asked for a file name would
    // be caught by the count below.
    DialogObserverScope observer([&](const std::string&, GtkWidget*) {
        ++dialogs;
        return static_cast<int>(GTK_RESPONSE_CANCEL);
    });
    for (const std::filesystem::path& target : {fresh, existing, link}) {
        SCOPED_TRACE(target.string());
        EXPECT_TRUE(Control().SavePage(id_, target.string()));
        // After saving, each target is a regular file; for link.mht the link itself has been
        // replaced.
        EXPECT_FALSE(std::filesystem::is_symlink(target));
        const std::string saved = ReadFile(target);
        EXPECT_THAT(saved, HasSubstr("MIME-Version"));
        EXPECT_THAT(saved, HasSubstr("Subject: Save me"));
        // Quoted-printable lines break anywhere; a part of the body stays whole.
        EXPECT_THAT(saved, HasSubstr("words</body>"));
    }
    EXPECT_EQ(ReadFile(outside), "keep");
    // A missing parent folder fails and is not created; an empty path and an unknown browser fail
    // as well.
    EXPECT_FALSE(Control().SavePage(id_, (dir / "missing" / "page.mht").string()));
    EXPECT_FALSE(std::filesystem::exists(dir / "missing"));
    EXPECT_FALSE(Control().SavePage(id_, ""));
    EXPECT_FALSE(Control().SavePage(static_cast<BrowserId>(id_ + 7), (dir / "no.mht").string()));
    // The control names no file itself: no dialog of its own, and no file chooser.
    EXPECT_EQ(dialogs, 0);
    // The list is freed with g_list_free, and the windows in it are only looked at.
    GList* toplevels = gtk_window_list_toplevels();
    for (GList* l = toplevels; l; l = l->next) {
        EXPECT_FALSE(GTK_IS_FILE_CHOOSER(l->data));
    }
    g_list_free(toplevels);
}

// Counts of near-black and near-white pixels in a painted preview page.
struct Ink {
    int dark = 0;
    int white = 0;
};

// Paints the preview's page area as the screen would and counts its dark and white pixels.
Ink PaintPreviewPage(GtkWidget* area) {
    // Deleters that give the Cairo surface and context back to Cairo when the test leaves this
    // function.
    struct SurfaceDeleter {
        void operator()(cairo_surface_t* s) const { cairo_surface_destroy(s); }
    };
    struct CairoDeleter {
        void operator()(cairo_t* cr) const { cairo_destroy(cr); }
    };
    int width = 0;
    int height = 0;
    // The preview's size request is the only size the area has here, and it must exceed 100 pixels
    // each way for the page to show anything useful.
    gtk_widget_get_size_request(area, &width, &height);
    EXPECT_GT(width, 100);
    EXPECT_GT(height, 100);
    std::unique_ptr<cairo_surface_t, SurfaceDeleter> surface(
        cairo_image_surface_create(CAIRO_FORMAT_RGB24, std::max(width, 1), std::max(height, 1)));
    {
        std::unique_ptr<cairo_t, CairoDeleter> cr(cairo_create(surface.get()));
        // Green counts as neither dark nor white, so any pixel the draw handler leaves untouched
        // adds to neither count.
        cairo_set_source_rgb(cr.get(), 0, 1, 0);  // what nothing drawn would leave
        cairo_paint(cr.get());
        gboolean handled = FALSE;
        // Emitting "draw" directly with this context runs the preview's handler on the surface;
        // handled is TRUE when a handler took the signal.
        g_signal_emit_by_name(area, "draw", cr.get(), &handled);
        EXPECT_TRUE(handled);
    }
    // The context is destroyed at the end of the block above; flushing makes the drawing visible
    // in the surface's data before it is read.
    cairo_surface_flush(surface.get());
    const unsigned char* pixels = cairo_image_surface_get_data(surface.get());
    const int stride = cairo_image_surface_get_stride(surface.get());
    Ink ink;
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            // RGB24 uses 4 bytes per pixel; the thresholds are the same for all three colour
            // bytes, so their order in memory does not matter.
            const unsigned char* p = pixels + y * stride + x * 4;
            ink.dark += (p[0] < 64 && p[1] < 64 && p[2] < 64) ? 1 : 0;
            ink.white += (p[0] > 240 && p[1] > 240 && p[2] > 240) ? 1 : 0;
        }
    }
    return ink;
}

// A 2500-pixel-tall bordered block is more than one sheet can hold, so the preview must have a
// next page, and the black border gives dark ink to count.
TEST_F(PageCommandTest, PrintPreviewShowsThePrintedPages) {
    server_.Page("/tall.html",
                 "<html><head><title>Tall</title></head><body>"
                 "<div style='height:2500px;border:10px solid black'>Tall page</div>"
                 "</body></html>");
    ASSERT_TRUE(Open("/tall.html"));

    int calls = 0;
    std::string firstLabel;
    std::string secondLabel;
    std::string pdfPath;
    bool pdfExisted = false;
    Ink ink;
    DialogObserverScope observer([&](const std::string& title, GtkWidget* dialog) {
        ++calls;
        EXPECT_EQ(title, "Print Preview");
        ExpectOwnedModal(dialog);
        // The preview dialog carries the path of its temporary PDF under kPreviewFileKey; it is
        // read while the dialog is still open so the file can be checked before it is removed.
        const char* file =
            static_cast<const char*>(g_object_get_data(G_OBJECT(dialog), kPreviewFileKey));
        pdfPath = file ? file : "";
        pdfExisted = !pdfPath.empty() && std::filesystem::exists(pdfPath);

        GtkWidget* label = FindByName(dialog, kPreviewPageLabelName);
        GtkWidget* previous = FindByName(dialog, kPreviewPreviousName);
        GtkWidget* next = FindByName(dialog, kPreviewNextName);
        GtkWidget* area = FindByName(dialog, kPreviewPageAreaName);
        // Without these widgets the rest cannot run, so the test records a failure and closes the
        // dialog.
        if (!label || !previous || !next || !area) {
            ADD_FAILURE() << "preview widgets missing";
            return static_cast<int>(GTK_RESPONSE_CLOSE);
        }
        firstLabel = gtk_label_get_text(GTK_LABEL(label));
        // On the first page there is nothing to go back to, so Previous starts disabled.
        EXPECT_FALSE(gtk_widget_get_sensitive(previous));

        // The page drawn from the PDF: a white sheet with the black border on it.
        ink = PaintPreviewPage(area);

        // Clicking Next updates the label and enables Previous at once, before the dialog returns.
        gtk_button_clicked(GTK_BUTTON(next));
        secondLabel = gtk_label_get_text(GTK_LABEL(label));
        EXPECT_TRUE(gtk_widget_get_sensitive(previous));
        return static_cast<int>(GTK_RESPONSE_CLOSE);
    });
    Control().PrintPreview(id_);

    ASSERT_EQ(calls, 1);
    int current = 0;
    int pages = 0;
    // sscanf must fill both numbers; if it does not, the label text is printed with the failure.
    ASSERT_EQ(std::sscanf(firstLabel.c_str(), "Page %d of %d", &current, &pages), 2) << firstLabel;
    EXPECT_EQ(current, 1);
    EXPECT_GE(pages, 2);  // 2500 pixels do not fit one sheet
    EXPECT_EQ(secondLabel, "Page 2 of " + std::to_string(pages));
    EXPECT_GT(ink.dark, 100);
    // More than 100000 white pixels means a whole sheet was drawn, not merely a small mark.
    EXPECT_GT(ink.white, 100000);
    EXPECT_TRUE(pdfExisted);
    // The PDF existed while the preview was open and is gone once PrintPreview returns.
    EXPECT_FALSE(std::filesystem::exists(pdfPath));  // removed after the preview
}

}  // namespace
}  // namespace vz::test
