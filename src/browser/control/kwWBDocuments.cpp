// Documents and pictures of the browser control: the document object read from the page in
// one script run, the focused frame's document, and snapshots of the visible page.

#include <cairo.h>
#include <gdk/gdk.h>
#include <jsc/jsc.h>

#include <memory>
#include <string_view>

#include "browser/control/kwWBPrivate.h"
#include "core/TextFiles.h"

namespace vz {

namespace {

struct GFreeDeleter {
    void operator()(gchar* p) const { g_free(p); }
};
using GCharPtr = std::unique_ptr<gchar, GFreeDeleter>;

struct SurfaceDeleter {
    void operator()(cairo_surface_t* s) const { cairo_surface_destroy(s); }
};
using SurfacePtr = std::unique_ptr<cairo_surface_t, SurfaceDeleter>;

struct CairoDeleter {
    void operator()(cairo_t* cr) const { cairo_destroy(cr); }
};
using CairoPtr = std::unique_ptr<cairo_t, CairoDeleter>;

// Snapshots are taken at the view's size; anything larger than this is a caller's mistake
// and would only cost memory.
constexpr int kMaxPictureSide = 8192;
constexpr int kSnapshotTimeoutMs = 5000;

// Whether a document is a frameset page: its body is a FRAMESET, or a frameset stands at
// its root (documents that are not HTML have no body).
constexpr const char* kIsFramesetFunction = R"JS(
(doc) => {
    const isTag = (el, tag) => !!el && String(el.nodeName).toUpperCase() === tag;
    const root = doc.documentElement;
    return isTag(doc.body, 'FRAMESET') || isTag(root, 'FRAMESET') ||
        (!!root && Array.from(root.children).some((c) => isTag(c, 'FRAMESET')));
}
)JS";

// Reads one document into a plain object. Every value is turned into a string here, so
// that the reader on our side never meets null, undefined or numbers. It runs in the
// control's own script world, so a page that redefines DOM prototypes cannot change what
// we read; named form controls still shadow form properties on the instance ("action",
// "name", "method" inputs are common), hence the getters taken from the prototype.
constexpr const char* kReadDocumentFunction = R"JS(
(doc, isFrameset) => {
    const str = (v) => (v === undefined || v === null) ? '' : String(v);
    const textOf = (el) => {
        if (!el) return '';
        if ('outerText' in el) return str(el.outerText);
        if ('innerText' in el) return str(el.innerText);
        return str(el.textContent);
    };
    const formProperty = (form, name) => {
        const d = Object.getOwnPropertyDescriptor(HTMLFormElement.prototype, name);
        return str(d && d.get ? d.get.call(form) : form.getAttribute(name));
    };
    const list = (items, f) => items ? Array.from(items, f) : [];
    const root = doc.documentElement;
    const url = str(doc.URL);
    let urlUnencoded = url;
    try { urlUnencoded = decodeURI(url); } catch (e) { urlUnencoded = url; }
    let cookie = '';
    try { cookie = str(doc.cookie); } catch (e) {}
    let domain = '';
    try { domain = str(doc.domain); } catch (e) {}
    return {
        title: str(doc.title),
        domain: domain,
        url: url,
        urlUnencoded: urlUnencoded,
        cookie: cookie,
        referrer: str(doc.referrer),
        lastModified: str(doc.lastModified),
        innerHTML: root ? str(root.innerHTML) : '',
        outerText: textOf(root),
        links: list(doc.links, (a) => ({href: str(a.href),
            text: str('innerText' in a ? a.innerText : a.textContent)})),
        images: list(doc.images, (i) => ({src: str(i.src), alt: str(i.alt)})),
        scripts: list(doc.scripts, (s) => ({src: str(s.src), text: str(s.text)})),
        embeds: list(doc.embeds, (e) => ({src: str(e.src),
            width: str(e.getAttribute('width')), height: str(e.getAttribute('height'))})),
        forms: list(doc.forms, (f) => ({name: formProperty(f, 'name'),
            action: formProperty(f, 'action'), method: formProperty(f, 'method')})),
        iframes: list(doc.getElementsByTagName('IFRAME'),
            (f) => ({src: str(f.src), name: str(f.name)})),
        isFrameset: isFrameset(doc),
    };
}
)JS";

// The document of the frame that has the focus: the focused element of a document is the
// frame element while the focus is inside that frame, so the chain of active elements
// leads to the innermost focused document. A frame of another origin does not show its
// document; then the top document stands for the page.
constexpr const char* kActiveDocumentExpression = R"JS(
(() => {
    let doc = document;
    for (let depth = 0; depth < 64; ++depth) {
        const el = doc.activeElement;
        const tag = el ? String(el.nodeName).toUpperCase() : '';
        if (tag !== 'IFRAME' && tag !== 'FRAME') break;
        let inner = null;
        try { inner = el.contentDocument; } catch (e) { inner = null; }
        if (!inner) return document;
        doc = inner;
    }
    return doc;
})()
)JS";

std::string ReadDocumentScript(const char* documentExpression) {
    return std::string("(") + kReadDocumentFunction + ")(" + documentExpression + ", " +
           kIsFramesetFunction + ")";
}

GObjectPtr<JSCValue> Member(JSCValue* object, const char* name) {
    return GObjectPtr<JSCValue>::Adopt(jsc_value_object_get_property(object, name));
}

std::string StringMember(JSCValue* object, const char* name) {
    GObjectPtr<JSCValue> value = Member(object, name);
    if (!value || !jsc_value_is_string(value.get())) {
        return {};
    }
    GCharPtr text(jsc_value_to_string(value.get()));
    return text ? std::string(text.get()) : std::string();
}

// Calls fill(item) for every element of the array member name.
template <class Fill>
void ForEachItem(JSCValue* object, const char* name, Fill fill) {
    GObjectPtr<JSCValue> array = Member(object, name);
    if (!array || !jsc_value_is_array(array.get())) {
        return;
    }
    GObjectPtr<JSCValue> length = Member(array.get(), "length");
    const int count = length ? jsc_value_to_int32(length.get()) : 0;
    for (int i = 0; i < count; ++i) {
        auto item = GObjectPtr<JSCValue>::Adopt(
            jsc_value_object_get_property_at_index(array.get(), static_cast<guint>(i)));
        if (item && jsc_value_is_object(item.get())) {
            fill(item.get());
        }
    }
}

// Parses the reader's JSON text. A result that arrives as a JSON string (a script that
// returned text) is parsed once more.
std::optional<DocumentObject> ParseDocument(const std::string& json) {
    auto context = GObjectPtr<JSCContext>::Adopt(jsc_context_new());
    auto root = GObjectPtr<JSCValue>::Adopt(jsc_value_new_from_json(context.get(), json.c_str()));
    if (root && jsc_value_is_string(root.get())) {
        GCharPtr inner(jsc_value_to_string(root.get()));
        root = GObjectPtr<JSCValue>::Adopt(
            jsc_value_new_from_json(context.get(), inner ? inner.get() : ""));
    }
    if (!root || !jsc_value_is_object(root.get()) || jsc_value_is_array(root.get())) {
        jsc_context_clear_exception(context.get());
        return std::nullopt;
    }
    JSCValue* o = root.get();
    DocumentObject doc;
    doc.title = StringMember(o, "title");
    doc.domain = StringMember(o, "domain");
    doc.url = StringMember(o, "url");
    doc.urlUnencoded = StringMember(o, "urlUnencoded");
    doc.protocol = ProtocolDisplayName(doc.url);
    doc.cookie = StringMember(o, "cookie");
    doc.referrer = StringMember(o, "referrer");
    doc.lastModified = StringMember(o, "lastModified");
    doc.innerHTML = StringMember(o, "innerHTML");
    doc.outerText = StringMember(o, "outerText");
    ForEachItem(o, "links", [&](JSCValue* v) {
        doc.links.push_back({StringMember(v, "href"), StringMember(v, "text")});
    });
    ForEachItem(o, "images", [&](JSCValue* v) {
        doc.images.push_back({StringMember(v, "src"), StringMember(v, "alt")});
    });
    ForEachItem(o, "scripts", [&](JSCValue* v) {
        doc.scripts.push_back({StringMember(v, "src"), StringMember(v, "text")});
    });
    ForEachItem(o, "embeds", [&](JSCValue* v) {
        doc.embeds.push_back(
            {StringMember(v, "src"), StringMember(v, "width"), StringMember(v, "height")});
    });
    ForEachItem(o, "forms", [&](JSCValue* v) {
        doc.forms.push_back(
            {StringMember(v, "name"), StringMember(v, "action"), StringMember(v, "method")});
    });
    ForEachItem(o, "iframes", [&](JSCValue* v) {
        doc.iframes.push_back({StringMember(v, "src"), StringMember(v, "name")});
    });
    GObjectPtr<JSCValue> frameset = Member(o, "isFrameset");
    doc.isFrameset =
        frameset && jsc_value_is_boolean(frameset.get()) && jsc_value_to_boolean(frameset.get());
    return doc;
}

std::optional<DocumentObject> ReadDocument(const kwWB::Impl& impl, BrowserId id,
                                           const char* documentExpression) {
    Browser* b = impl.Find(id);
    if (!b || !b->view) {
        return std::nullopt;
    }
    // The view must outlive the nested loop even if the browser is removed meanwhile.
    auto view = GObjectPtr<WebKitWebView>::Ref(b->view);
    std::optional<std::string> json =
        RunScriptSync(view.get(), ReadDocumentScript(documentExpression), /*isolated=*/true);
    if (!json) {
        return std::nullopt;
    }
    return ParseDocument(*json);
}

// What a snapshot callback writes into. It is shared with the callback, which may run
// after the caller gave up waiting.
struct SnapshotResult {
    bool done = false;
    SurfacePtr surface;
};

void OnSnapshotReady(GObject* source, GAsyncResult* result, gpointer data) {
    std::unique_ptr<std::shared_ptr<SnapshotResult>> holder(
        static_cast<std::shared_ptr<SnapshotResult>*>(data));
    GError* error = nullptr;
    cairo_surface_t* surface =
        webkit_web_view_get_snapshot_finish(WEBKIT_WEB_VIEW(source), result, &error);
    g_clear_error(&error);
    (*holder)->surface.reset(surface);
    (*holder)->done = true;
}

// The visible part of the page as an image surface, or null when the engine cannot give
// one (a view that was never shown, a crashed page, a timeout).
SurfacePtr TakeSnapshot(WebKitWebView* webView) {
    auto view = GObjectPtr<WebKitWebView>::Ref(webView);
    auto cancellable = GObjectPtr<GCancellable>::Adopt(g_cancellable_new());
    auto result = std::make_shared<SnapshotResult>();
    webkit_web_view_get_snapshot(view.get(), WEBKIT_SNAPSHOT_REGION_VISIBLE,
                                 WEBKIT_SNAPSHOT_OPTIONS_NONE, cancellable.get(), &OnSnapshotReady,
                                 new std::shared_ptr<SnapshotResult>(result));
    if (!WaitUntil([&] { return result->done; }, kSnapshotTimeoutMs)) {
        g_cancellable_cancel(cancellable.get());
        return nullptr;
    }
    SurfacePtr surface = std::move(result->surface);
    if (!surface || cairo_surface_status(surface.get()) != CAIRO_STATUS_SUCCESS ||
        cairo_surface_get_type(surface.get()) != CAIRO_SURFACE_TYPE_IMAGE ||
        cairo_image_surface_get_width(surface.get()) <= 0 ||
        cairo_image_surface_get_height(surface.get()) <= 0) {
        return nullptr;
    }
    // Pixels are what the callers want; the engine marks snapshots of scaled screens
    // with a device scale, which would make Cairo shrink them when painted.
    cairo_surface_set_device_scale(surface.get(), 1.0, 1.0);
    return surface;
}

}  // namespace

std::string ProtocolDisplayName(const std::string& url) {
    const char* scheme = g_uri_peek_scheme(url.c_str());
    if (!scheme) {
        return {};
    }
    const std::string_view s(scheme);
    if (s == "http") {
        return "HyperText Transfer Protocol";
    }
    if (s == "https") {
        return "HyperText Transfer Protocol with Privacy";
    }
    if (s == "file") {
        return "File Protocol";
    }
    GCharPtr upper(g_ascii_strup(scheme, -1));
    return std::string(upper.get()) + " Protocol";
}

std::optional<DocumentObject> kwWB::Document(BrowserId id) {
    return ReadDocument(*impl_, id, "document");
}

std::optional<DocumentObject> kwWB::ActiveFrameDocument(BrowserId id) {
    return ReadDocument(*impl_, id, kActiveDocumentExpression);
}

bool kwWB::IsFrameset(BrowserId id) {
    Browser* b = impl_->Find(id);
    if (!b || !b->view) {
        return false;
    }
    // Only the answer is read, not the whole document.
    auto view = GObjectPtr<WebKitWebView>::Ref(b->view);
    std::optional<std::string> json = RunScriptSync(
        view.get(), std::string("(") + kIsFramesetFunction + ")(document)", /*isolated=*/true);
    return json && *json == "true";
}

std::optional<Picture> kwWB::DrawPage(BrowserId id, int width, int height) {
    if (width <= 0 || height <= 0 || width > kMaxPictureSide || height > kMaxPictureSide) {
        return std::nullopt;
    }
    Browser* b = impl_->Find(id);
    if (!b || !b->view) {
        return std::nullopt;
    }
    SurfacePtr shot = TakeSnapshot(b->view);
    if (!shot) {
        return std::nullopt;
    }
    SurfacePtr out(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height));
    if (cairo_surface_status(out.get()) != CAIRO_STATUS_SUCCESS) {
        return std::nullopt;
    }
    {
        CairoPtr cr(cairo_create(out.get()));
        // The page fills the whole picture, stretched if the proportions differ, as a
        // thumbnail of fixed size expects.
        cairo_scale(cr.get(),
                    static_cast<double>(width) / cairo_image_surface_get_width(shot.get()),
                    static_cast<double>(height) / cairo_image_surface_get_height(shot.get()));
        cairo_set_source_surface(cr.get(), shot.get(), 0, 0);
        cairo_pattern_set_filter(cairo_get_source(cr.get()), CAIRO_FILTER_GOOD);
        cairo_paint(cr.get());
        if (cairo_status(cr.get()) != CAIRO_STATUS_SUCCESS) {
            return std::nullopt;
        }
    }
    cairo_surface_flush(out.get());

    Picture picture;
    picture.width = width;
    picture.height = height;
    picture.stride = cairo_image_surface_get_stride(out.get());
    const std::uint8_t* data = cairo_image_surface_get_data(out.get());
    picture.pixels.assign(data, data + static_cast<std::size_t>(picture.stride) * height);
    return picture;
}

bool kwWB::SaveAsBitmap(BrowserId id, const std::string& path) {
    Browser* b = impl_->Find(id);
    if (path.empty() || !b || !b->view) {
        return false;
    }
    SurfacePtr shot = TakeSnapshot(b->view);
    if (!shot) {
        return false;
    }
    const int width = cairo_image_surface_get_width(shot.get());
    const int height = cairo_image_surface_get_height(shot.get());
    // A surface without alpha gives a pixbuf without alpha, which the BMP writer stores as
    // plain 24-bit colour, the form every viewer reads. The white ground only shows where
    // the page itself is transparent.
    SurfacePtr opaque(cairo_image_surface_create(CAIRO_FORMAT_RGB24, width, height));
    if (cairo_surface_status(opaque.get()) != CAIRO_STATUS_SUCCESS) {
        return false;
    }
    {
        CairoPtr cr(cairo_create(opaque.get()));
        cairo_set_source_rgb(cr.get(), 1, 1, 1);
        cairo_paint(cr.get());
        cairo_set_source_surface(cr.get(), shot.get(), 0, 0);
        cairo_paint(cr.get());
    }
    cairo_surface_flush(opaque.get());
    auto pixbuf = GObjectPtr<GdkPixbuf>::Adopt(
        gdk_pixbuf_get_from_surface(opaque.get(), 0, 0, width, height));
    if (!pixbuf) {
        return false;
    }
    gchar* buffer = nullptr;
    gsize size = 0;
    GError* error = nullptr;
    if (!gdk_pixbuf_save_to_buffer(pixbuf.get(), &buffer, &size, "bmp", &error, nullptr)) {
        g_clear_error(&error);
        g_free(buffer);
        return false;
    }
    GCharPtr bytes(buffer);
    return AtomicWriteFile(path, std::string_view(bytes.get(), size));
}

}  // namespace vz
