// Page commands of the browser control that show dialogs or write files: page setup,
// print, print preview, save, certificate and page properties.

#include <poppler.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <utility>

#include "browser/control/EngineDialogs.h"
#include "browser/control/EngineEnvironment.h"
#include "browser/control/kwWBPrivate.h"
#include "core/TextFiles.h"

namespace vz {

namespace {

// Lets a unique_ptr own text that GLib allocated and hand it back to g_free when it goes out of
// scope.
struct GFreeDeleter {
    void operator()(gchar* p) const { g_free(p); }
};
using GCharPtr = std::unique_ptr<gchar, GFreeDeleter>;

// Destroys the dialog first, which closes its window, and then drops the reference that
// AdoptDialog took. That reference keeps the object's memory valid until this point, even if GTK
// already destroyed the dialog along with its owner window.
struct DialogDestroyer {
    void operator()(GtkWidget* w) const {
        gtk_widget_destroy(w);
        g_object_unref(w);
    }
};
// A dialog with a reference of its own, so that it stays valid even if GTK destroyed it
// first (with its owner window) while it was running.
using DialogPtr = std::unique_ptr<GtkWidget, DialogDestroyer>;

// Takes a reference owned by the caller on a freshly created dialog. This balances the
// g_object_unref in DialogDestroyer, so destroy and unref each happen once.
DialogPtr AdoptDialog(GtkWidget* dialog) {
    return DialogPtr(static_cast<GtkWidget*>(g_object_ref(dialog)));
}

// Releases a GDateTime through its reference count; the certificate date getters hand back values
// the caller owns.
struct DateTimeDeleter {
    void operator()(GDateTime* d) const { g_date_time_unref(d); }
};
using DateTimePtr = std::unique_ptr<GDateTime, DateTimeDeleter>;

// Releases the array of DNS names that the certificate hands back, together with its reference.
struct PtrArrayDeleter {
    void operator()(GPtrArray* a) const { g_ptr_array_unref(a); }
};
using PtrArrayPtr = std::unique_ptr<GPtrArray, PtrArrayDeleter>;

// Shown by AddInfoRow in place of any empty value.
constexpr const char* kNotAvailable = "Not Available";
// Response id of the preview's Print button; PrintPreview compares the dialog's result with it to
// decide whether to start a real print.
constexpr int kPreviewPrintResponse = 1;
// How long PrintToPdf waits for the engine to finish writing the PDF before it gives up and leaves
// the job to finish on its own.
constexpr int kPrintToFileTimeoutMs = 60000;
// How long SavePage waits for the engine to hand over the saved page.
constexpr int kSaveTimeoutMs = 60000;
// Preview pages are drawn at screen resolution: PDF points are 1/72 inch, the screen has
// 96 pixels to the inch.
constexpr double kPreviewScale = 96.0 / 72.0;
// Gray border in pixels on each side of the drawn sheet; Show adds it twice to each dimension of
// the size request.
constexpr int kPreviewMargin = 16;

// One observer for the whole process, created on first use. SetEngineDialogObserver replaces it,
// and RunDialog consults it before falling back to GTK's own modal loop.
EngineDialogObserver& DialogObserver() {
    static EngineDialogObserver observer;
    return observer;
}

// The window the control sits in, which owns its dialogs.
GtkWindow* OwnerWindow(const kwWB::Impl& impl) {
    // Without the widget stack the control sits in no window, so dialogs are made without an
    // owner.
    if (!impl.stack) {
        return nullptr;
    }
    // gtk_widget_get_toplevel returns the topmost ancestor even when that is not a window, so the
    // result is checked before it is cast to one.
    GtkWidget* top = gtk_widget_get_toplevel(impl.stack);
    if (!top || !gtk_widget_is_toplevel(top) || !GTK_IS_WINDOW(top)) {
        return nullptr;
    }
    return GTK_WINDOW(top);
}

// Either passes the dialog to the observer or runs GTK's modal loop; in both cases the result is
// the dialog's response id.
int RunDialog(GtkWidget* dialog) {
    if (DialogObserver()) {
        // A copy, so that an observer may replace itself while it runs.
        EngineDialogObserver observer = DialogObserver();
        const char* title = gtk_window_get_title(GTK_WINDOW(dialog));
        // The observer receives the title so it can tell dialogs apart; a dialog without a title
        // passes an empty string rather than null.
        return observer(title ? title : "", dialog);
    }
    return gtk_dialog_run(GTK_DIALOG(dialog));
}

// A modal dialog with an OK button and a two-column grid of facts.
DialogPtr NewInfoDialog(const char* title, GtkWindow* owner, GtkWidget** grid) {
    // Modal, and destroyed together with its owner window. The caller fills the grid that comes
    // back through the out parameter, then passes the dialog to RunAndClose.
    GtkWidget* dialog = gtk_dialog_new_with_buttons(
        title, owner,
        static_cast<GtkDialogFlags>(GTK_DIALOG_MODAL | GTK_DIALOG_DESTROY_WITH_PARENT), "_OK",
        GTK_RESPONSE_OK, nullptr);
    gtk_dialog_set_default_response(GTK_DIALOG(dialog), GTK_RESPONSE_OK);
    gtk_window_set_resizable(GTK_WINDOW(dialog), FALSE);
    *grid = gtk_grid_new();
    gtk_grid_set_row_spacing(GTK_GRID(*grid), 6);
    gtk_grid_set_column_spacing(GTK_GRID(*grid), 12);
    gtk_container_set_border_width(GTK_CONTAINER(*grid), 12);
    gtk_box_pack_start(GTK_BOX(gtk_dialog_get_content_area(GTK_DIALOG(dialog))), *grid, TRUE, TRUE,
                       0);
    return AdoptDialog(dialog);
}

// Writes one row: the caption in column 0 and the value in column 1. The value is selectable so it
// can be copied, and an empty value reads kNotAvailable.
void AddInfoRow(GtkWidget* grid, int row, const char* caption, const std::string& value) {
    GtkWidget* name = gtk_label_new(caption);
    gtk_widget_set_halign(name, GTK_ALIGN_START);
    gtk_widget_set_valign(name, GTK_ALIGN_START);
    GtkWidget* text = gtk_label_new(value.empty() ? kNotAvailable : value.c_str());
    gtk_widget_set_halign(text, GTK_ALIGN_START);
    gtk_label_set_xalign(GTK_LABEL(text), 0.0f);
    gtk_label_set_selectable(GTK_LABEL(text), TRUE);
    // Addresses and titles can be long; they wrap instead of widening the dialog.
    gtk_label_set_line_wrap(GTK_LABEL(text), TRUE);
    gtk_label_set_line_wrap_mode(GTK_LABEL(text), PANGO_WRAP_WORD_CHAR);
    gtk_label_set_max_width_chars(GTK_LABEL(text), 60);
    gtk_grid_attach(GTK_GRID(grid), name, 0, row, 1, 1);
    gtk_grid_attach(GTK_GRID(grid), text, 1, row, 1, 1);
}

// Taking the DialogPtr by value means the dialog is destroyed when this returns. The grid and its
// labels were created hidden, so the content area is shown before the dialog runs.
void RunAndClose(DialogPtr dialog) {
    gtk_widget_show_all(gtk_dialog_get_content_area(GTK_DIALOG(dialog.get())));
    RunDialog(dialog.get());
}

// Created on first use and kept in impl, so page setup, print and preview all start from the same
// settings on every call.
GtkPrintSettings* EnsurePrintSettings(kwWB::Impl& impl) {
    if (!impl.printSettings) {
        impl.printSettings = GObjectPtr<GtkPrintSettings>::Adopt(gtk_print_settings_new());
    }
    return impl.printSettings.get();
}

// Keeps a running print operation alive until the engine says it finished; the engine
// prints in the background after the print dialog closed.
void KeepUntilFinished(WebKitPrintOperation* operation) {
    // A heap reference that stays alive after the caller's own pointer is gone. Its address is
    // also the handler's data, which lets the handler remove exactly its own connection.
    auto* hold =
        new GObjectPtr<WebKitPrintOperation>(GObjectPtr<WebKitPrintOperation>::Ref(operation));
    g_signal_connect(operation, "finished",
                     G_CALLBACK(+[](WebKitPrintOperation* op, gpointer data) {
                         // Disconnecting by data before the idle deletion means a repeated
                         // "finished" cannot queue a second delete of the same holder.
                         g_signal_handlers_disconnect_matched(op, G_SIGNAL_MATCH_DATA, 0, 0,
                                                              nullptr, nullptr, data);
                         // Released outside the signal emission that is still using it.
                         g_idle_add(
                             +[](gpointer d) -> gboolean {
                                 delete static_cast<GObjectPtr<WebKitPrintOperation>*>(d);
                                 return G_SOURCE_REMOVE;
                             },
                             data);
                     }),
                     hold);
}

// Removes a temporary file when it goes out of scope.
class TempFile {
  public:
    explicit TempFile(std::string path) : path_(std::move(path)) {}
    // A removal error, such as a file that is already gone, lands in ec and is ignored, so the
    // destructor never throws.
    ~TempFile() {
        std::error_code ec;
        std::filesystem::remove(path_, ec);
    }
    // Copying is forbidden so that no two objects ever remove the same file.
    TempFile(const TempFile&) = delete;
    TempFile& operator=(const TempFile&) = delete;
    const std::string& Path() const { return path_; }

  private:
    std::string path_;
};

// Creates an empty file with a unique name in the temporary directory. The descriptor is closed at
// once because the print job is pointed at the file by its URI. Returns null when no file can be
// made.
std::unique_ptr<TempFile> MakeTempPdf() {
    gchar* name = nullptr;
    GError* error = nullptr;
    // g_file_open_tmp replaces the XXXXXX with unique characters and keeps the .pdf ending.
    const int fd = g_file_open_tmp("vz-preview-XXXXXX.pdf", &name, &error);
    if (fd < 0) {
        g_clear_error(&error);
        return nullptr;
    }
    ::close(fd);
    // The GLib-allocated name is freed once TempFile has copied it into its own string.
    GCharPtr owned(name);
    return std::make_unique<TempFile>(owned.get());
}

// Shared between PrintToPdf and its two signal handlers: finished ends the wait, and failed marks
// the PDF as unusable.
struct PrintJobResult {
    bool finished = false;
    bool failed = false;
};

// Prints the page of view into the PDF file at path, without any dialog, and waits.
bool PrintToPdf(kwWB::Impl& impl, WebKitWebView* view, const std::string& path) {
    // The output setting takes a URI rather than a path; a path that cannot be converted makes the
    // preview fail here.
    GCharPtr uri(g_filename_to_uri(path.c_str(), nullptr, nullptr));
    if (!uri) {
        return false;
    }
    // A copy: the visitor's printer choice stays as it was.
    auto settings =
        GObjectPtr<GtkPrintSettings>::Adopt(gtk_print_settings_copy(EnsurePrintSettings(impl)));
    // The preview shows the whole page once, whatever the last print asked for.
    gtk_print_settings_set_print_pages(settings.get(), GTK_PRINT_PAGES_ALL);
    gtk_print_settings_set_n_copies(settings.get(), 1);
    // Together with the next two settings, this selects the file printer and has it write a PDF to
    // the temporary file's URI.
    gtk_print_settings_set_printer(settings.get(), "Print to File");
    gtk_print_settings_set(settings.get(), GTK_PRINT_SETTINGS_OUTPUT_FILE_FORMAT, "pdf");
    gtk_print_settings_set(settings.get(), GTK_PRINT_SETTINGS_OUTPUT_URI, uri.get());

    auto operation = GObjectPtr<WebKitPrintOperation>::Adopt(webkit_print_operation_new(view));
    webkit_print_operation_set_print_settings(operation.get(), settings.get());
    if (impl.pageSetup) {
        webkit_print_operation_set_page_setup(operation.get(), impl.pageSetup.get());
    }
    // The handlers share the result, which outlives this call if the wait times out.
    auto result = std::make_shared<PrintJobResult>();
    // Each connection gets its own heap copy of the shared_ptr, deleted by this notifier when the
    // handler goes away. The result therefore lives as long as either this call or the operation.
    auto destroyHolder = +[](gpointer data, GClosure*) {
        delete static_cast<std::shared_ptr<PrintJobResult>*>(data);
    };
    g_signal_connect_data(
        operation.get(), "failed", G_CALLBACK(+[](WebKitPrintOperation*, GError*, gpointer data) {
            (*static_cast<std::shared_ptr<PrintJobResult>*>(data))->failed = true;
        }),
        new std::shared_ptr<PrintJobResult>(result), destroyHolder, GConnectFlags(0));
    // The wait ends on finished alone, so a failure is read from the flag afterwards.
    g_signal_connect_data(
        operation.get(), "finished", G_CALLBACK(+[](WebKitPrintOperation*, gpointer data) {
            (*static_cast<std::shared_ptr<PrintJobResult>*>(data))->finished = true;
        }),
        new std::shared_ptr<PrintJobResult>(result), destroyHolder, GConnectFlags(0));
    // The engine finds "Print to File" in this process when the job starts; visitors' print
    // dialogs never offer it.
    WithFilePrinterOnly([&] { webkit_print_operation_print(operation.get()); });
    // On a timeout the job may still be running. KeepUntilFinished holds the operation until the
    // engine is done, and the caller shows no preview.
    if (!WaitUntil([&] { return result->finished; }, kPrintToFileTimeoutMs)) {
        KeepUntilFinished(operation.get());
        return false;
    }
    std::error_code ec;
    // If the file cannot be read, file_size returns the largest unsigned value, which passes the >
    // 0 test; it is the !ec check that then rejects the file.
    return !result->failed && std::filesystem::file_size(path, ec) > 0 && !ec;
}

// The state of an open Print Preview dialog.
struct Preview {
    // The rendered PDF, read once before the dialog is built.
    GObjectPtr<PopplerDocument> document;
    // Number of pages in the document; RunPreviewDialog returns before building the dialog unless
    // this is at least 1.
    int pageCount = 0;
    // Zero-based index of the page on display.
    int current = 0;
    // Like the three fields below it, this widget belongs to the dialog; the raw pointers are only
    // valid while the dialog exists.
    GtkWidget* label = nullptr;
    GtkWidget* previous = nullptr;
    GtkWidget* next = nullptr;
    GtkWidget* area = nullptr;
    GtkWidget* scroller = nullptr;

    // Fetches the current page afresh on each call. Poppler returns a new reference, which is
    // adopted here, or null when the index is out of range.
    GObjectPtr<PopplerPage> Page() const {
        return GObjectPtr<PopplerPage>::Adopt(poppler_document_get_page(document.get(), current));
    }

    void Show(int index) {
        // std::max keeps the upper bound at or above 0 even for an empty document. With 3 pages,
        // Show(3) lands on index 2, labelled "Page 3 of 3" with Next disabled.
        current = std::clamp(index, 0, std::max(pageCount - 1, 0));
        std::string text =
            "Page " + std::to_string(current + 1) + " of " + std::to_string(pageCount);
        gtk_label_set_text(GTK_LABEL(label), text.c_str());
        gtk_widget_set_sensitive(previous, current > 0);
        gtk_widget_set_sensitive(next, current + 1 < pageCount);
        double width = 0;
        double height = 0;
        // For an A4 page of 595 by 842 points, the request is 793+32 by 1122+32 pixels. A page
        // that cannot be read leaves both sizes at 0, so only the margins remain.
        if (GObjectPtr<PopplerPage> page = Page()) {
            poppler_page_get_size(page.get(), &width, &height);
        }
        gtk_widget_set_size_request(area,
                                    static_cast<int>(width * kPreviewScale) + 2 * kPreviewMargin,
                                    static_cast<int>(height * kPreviewScale) + 2 * kPreviewMargin);
        gtk_widget_queue_draw(area);
        // A new page is read from its top.
        GtkAdjustment* v = gtk_scrolled_window_get_vadjustment(GTK_SCROLLED_WINDOW(scroller));
        gtk_adjustment_set_value(v, gtk_adjustment_get_lower(v));
    }

    // Paints the gray backdrop, then moves inside the margin and scales points to pixels before
    // drawing. Returning TRUE stops any other handler from drawing over the page.
    static gboolean OnDraw(GtkWidget*, cairo_t* cr, gpointer data) {
        auto* self = static_cast<Preview*>(data);
        GObjectPtr<PopplerPage> page = self->Page();
        cairo_set_source_rgb(cr, 0.5, 0.5, 0.5);
        cairo_paint(cr);
        // Without a readable page, only the gray backdrop is shown.
        if (!page) {
            return TRUE;
        }
        double width = 0;
        double height = 0;
        poppler_page_get_size(page.get(), &width, &height);
        cairo_translate(cr, kPreviewMargin, kPreviewMargin);
        cairo_scale(cr, kPreviewScale, kPreviewScale);
        // The sheet of paper; the PDF only draws what is printed on it.
        cairo_rectangle(cr, 0, 0, width, height);
        cairo_set_source_rgb(cr, 1, 1, 1);
        cairo_fill(cr);
        poppler_page_render(page.get(), cr);
        return TRUE;
    }
};

// Shows the PDF at path; returns the dialog's response.
int RunPreviewDialog(GtkWindow* owner, const std::string& path) {
    GCharPtr uri(g_filename_to_uri(path.c_str(), nullptr, nullptr));
    GError* error = nullptr;
    Preview preview;
    // A failed conversion or failed load leaves the document null; the error itself is only
    // cleared, never shown.
    preview.document = GObjectPtr<PopplerDocument>::Adopt(
        uri ? poppler_document_new_from_file(uri.get(), nullptr, &error) : nullptr);
    g_clear_error(&error);
    // GTK_RESPONSE_NONE is never kPreviewPrintResponse, so in this case PrintPreview neither shows
    // a preview nor prints.
    if (!preview.document) {
        return GTK_RESPONSE_NONE;
    }
    preview.pageCount = poppler_document_get_n_pages(preview.document.get());
    if (preview.pageCount < 1) {
        return GTK_RESPONSE_NONE;
    }

    DialogPtr dialog = AdoptDialog(gtk_dialog_new_with_buttons(
        "Print Preview", owner,
        static_cast<GtkDialogFlags>(GTK_DIALOG_MODAL | GTK_DIALOG_DESTROY_WITH_PARENT), "_Print",
        kPreviewPrintResponse, "_Close", GTK_RESPONSE_CLOSE, nullptr));
    gtk_dialog_set_default_response(GTK_DIALOG(dialog.get()), GTK_RESPONSE_CLOSE);
    gtk_window_set_default_size(GTK_WINDOW(dialog.get()), 860, 700);
    // The dialog carries a copy of the PDF path under kPreviewFileKey; g_free releases the copy
    // when the dialog is destroyed.
    g_object_set_data_full(G_OBJECT(dialog.get()), kPreviewFileKey, g_strdup(path.c_str()), g_free);

    GtkWidget* content = gtk_dialog_get_content_area(GTK_DIALOG(dialog.get()));
    GtkWidget* bar = gtk_box_new(GTK_ORIENTATION_HORIZONTAL, 6);
    gtk_container_set_border_width(GTK_CONTAINER(bar), 6);
    preview.previous = gtk_button_new_with_label("Previous");
    gtk_widget_set_name(preview.previous, kPreviewPreviousName);
    preview.next = gtk_button_new_with_label("Next");
    gtk_widget_set_name(preview.next, kPreviewNextName);
    preview.label = gtk_label_new("");
    gtk_widget_set_name(preview.label, kPreviewPageLabelName);
    gtk_box_pack_start(GTK_BOX(bar), preview.previous, FALSE, FALSE, 0);
    gtk_box_pack_start(GTK_BOX(bar), preview.label, FALSE, FALSE, 6);
    gtk_box_pack_start(GTK_BOX(bar), preview.next, FALSE, FALSE, 0);
    gtk_box_pack_start(GTK_BOX(content), bar, FALSE, FALSE, 0);

    preview.area = gtk_drawing_area_new();
    gtk_widget_set_name(preview.area, kPreviewPageAreaName);
    gtk_widget_set_halign(preview.area, GTK_ALIGN_CENTER);
    // The handler holds the address of the local preview, which is valid only because the dialog
    // is destroyed before this function returns.
    g_signal_connect(preview.area, "draw", G_CALLBACK(&Preview::OnDraw), &preview);
    preview.scroller = gtk_scrolled_window_new(nullptr, nullptr);
    gtk_container_add(GTK_CONTAINER(preview.scroller), preview.area);
    gtk_box_pack_start(GTK_BOX(content), preview.scroller, TRUE, TRUE, 0);

    g_signal_connect(preview.previous, "clicked", G_CALLBACK(+[](GtkButton*, gpointer data) {
                         auto* p = static_cast<Preview*>(data);
                         p->Show(p->current - 1);
                     }),
                     &preview);
    g_signal_connect(preview.next, "clicked", G_CALLBACK(+[](GtkButton*, gpointer data) {
                         auto* p = static_cast<Preview*>(data);
                         p->Show(p->current + 1);
                     }),
                     &preview);
    // Sets the label, the button states and the size request before the first draw.
    preview.Show(0);
    gtk_widget_show_all(content);
    // The dialog goes before the state its handlers point to.
    const int response = RunDialog(dialog.get());
    dialog.reset();
    return response;
}

// Shared between MainResourceSize and its callback; done ends the wait, and ok with size carry the
// outcome.
struct AsyncDone {
    bool done = false;
    bool ok = false;
    gsize size = 0;
};

// The size in bytes of the page's main resource, when it can be known.
std::optional<std::uint64_t> MainResourceSize(WebKitWebView* view) {
    // A view with no main resource, such as one that never loaded anything, has no size to report.
    WebKitWebResource* resource = webkit_web_view_get_main_resource(view);
    if (!resource) {
        return std::nullopt;
    }
    WebKitURIResponse* response = webkit_web_resource_get_response(resource);
    // A length of 0 counts as unknown, so the size is then measured from the received data
    // instead.
    if (response && webkit_uri_response_get_content_length(response) > 0) {
        return webkit_uri_response_get_content_length(response);
    }
    // Without a length in the headers the received data tells.
    auto result = std::make_shared<AsyncDone>();
    webkit_web_resource_get_data(
        resource, nullptr,
        +[](GObject* source, GAsyncResult* res, gpointer data) {
            // Takes back the heap copy of the shared_ptr so that it is freed exactly once, even
            // after the caller has stopped waiting.
            std::unique_ptr<std::shared_ptr<AsyncDone>> holder(
                static_cast<std::shared_ptr<AsyncDone>*>(data));
            gsize length = 0;
            GError* error = nullptr;
            // The bytes are freed at once; only their count is needed.
            GCharPtr bytes(reinterpret_cast<gchar*>(webkit_web_resource_get_data_finish(
                WEBKIT_WEB_RESOURCE(source), res, &length, &error)));
            (*holder)->ok = error == nullptr;
            (*holder)->size = length;
            (*holder)->done = true;
            g_clear_error(&error);
        },
        new std::shared_ptr<AsyncDone>(result));
    // Waits at most five seconds; a timeout or an error shows the size as not available.
    if (!WaitUntil([&] { return result->done; }, 5000) || !result->ok) {
        return std::nullopt;
    }
    return result->size;
}

// Returns an empty string when there is no resource, response or type, which AddInfoRow shows as
// kNotAvailable.
std::string MimeTypeOf(WebKitWebView* view) {
    WebKitWebResource* resource = webkit_web_view_get_main_resource(view);
    WebKitURIResponse* response = resource ? webkit_web_resource_get_response(resource) : nullptr;
    const char* type = response ? webkit_uri_response_get_mime_type(response) : nullptr;
    return type ? type : "";
}

// Shows the time in local time, falling back to UTC if the conversion fails. A missing date gives
// an empty string.
std::string FormatDate(GDateTime* utc) {
    if (!utc) {
        return {};
    }
    DateTimePtr local(g_date_time_to_local(utc));
    GCharPtr text(g_date_time_format(local ? local.get() : utc, "%Y-%m-%d %H:%M:%S"));
    return text ? text.get() : "";
}

}  // namespace

// Replaces the observer that RunDialog consults; one that tests false sends dialogs back to GTK's
// own loop.
void SetEngineDialogObserver(EngineDialogObserver observer) {
    DialogObserver() = std::move(observer);
}

void kwWB::PageSetup(BrowserId id) {
    if (!impl_->Find(id)) {
        return;
    }
    // Passing the shared settings lets the dialog start from the printer and paper last chosen.
    GtkPrintSettings* settings = EnsurePrintSettings(*impl_);
    ConfineUiProcessPrinting();
    // The dialog hands back a new page setup, a copy of the old one when cancelled.
    impl_->pageSetup = GObjectPtr<GtkPageSetup>::Adopt(
        gtk_print_run_page_setup_dialog(OwnerWindow(*impl_), impl_->pageSetup.get(), settings));
}

// Runs the print dialog for the browser's view with the shared settings and page setup. The
// choices are kept, and the job is kept alive, only when the visitor chooses Print.
void kwWB::Print(BrowserId id) {
    Browser* b = impl_->Find(id);
    if (!b || !b->view) {
        return;
    }
    auto operation = GObjectPtr<WebKitPrintOperation>::Adopt(webkit_print_operation_new(b->view));
    webkit_print_operation_set_print_settings(operation.get(), EnsurePrintSettings(*impl_));
    if (impl_->pageSetup) {
        webkit_print_operation_set_page_setup(operation.get(), impl_->pageSetup.get());
    }
    ConfineUiProcessPrinting();
    const WebKitPrintOperationResponse response =
        webkit_print_operation_run_dialog(operation.get(), OwnerWindow(*impl_));
    // A cancelled dialog leaves the stored settings and page setup as they were.
    if (response != WEBKIT_PRINT_OPERATION_RESPONSE_PRINT) {
        return;
    }
    // The next print starts from the visitor's choices.
    impl_->printSettings = GObjectPtr<GtkPrintSettings>::Ref(
        webkit_print_operation_get_print_settings(operation.get()));
    impl_->pageSetup =
        GObjectPtr<GtkPageSetup>::Ref(webkit_print_operation_get_page_setup(operation.get()));
    // Without this, the operation would be released when this method returns, while the engine is
    // still printing in the background.
    KeepUntilFinished(operation.get());
}

// Prints the page to a temporary PDF, shows it, and deletes the file. If the visitor chose Print
// in the preview, it then opens the normal print dialog.
void kwWB::PrintPreview(BrowserId id) {
    Browser* b = impl_->Find(id);
    if (!b || !b->view) {
        return;
    }
    // Holds the view through the nested waits of the print job and the dialog, during which the
    // browser may be removed.
    auto view = GObjectPtr<WebKitWebView>::Ref(b->view);
    std::unique_ptr<TempFile> pdf = MakeTempPdf();
    if (!pdf) {
        g_warning("Print preview: no temporary file");
        return;
    }
    if (!PrintToPdf(*impl_, view.get(), pdf->Path())) {
        g_warning("Print preview: the page could not be printed");
        return;
    }
    const int response = RunPreviewDialog(OwnerWindow(*impl_), pdf->Path());
    // The temporary file is removed before the print dialog opens.
    pdf.reset();
    if (response == kPreviewPrintResponse) {
        // Print looks the browser up again by id, because it may have been removed while the
        // preview ran.
        Print(id);
    }
}

// Returns false for an unknown browser, an empty path, a timeout, an engine or read error, an
// empty page, or a link that cannot be removed.
bool kwWB::SavePage(BrowserId id, const std::string& path) {
    Browser* b = impl_->Find(id);
    if (!b || !b->view || path.empty()) {
        return false;
    }
    // The engine hands the page over as a stream; the file is written here, atomically, so
    // that a replaced file is never left half written and a link in its place is replaced
    // rather than followed.
    struct SaveResult {
        bool done = false;
        std::optional<std::string> bytes;
    };
    auto result = std::make_shared<SaveResult>();
    webkit_web_view_save(
        b->view, WEBKIT_SAVE_MODE_MHTML, nullptr,
        +[](GObject* source, GAsyncResult* res, gpointer data) {
            // Takes back the heap copy of the shared_ptr so that it is freed exactly once, even if
            // SavePage stopped waiting.
            std::unique_ptr<std::shared_ptr<SaveResult>> holder(
                static_cast<std::shared_ptr<SaveResult>*>(data));
            GError* error = nullptr;
            auto stream = GObjectPtr<GInputStream>::Adopt(
                webkit_web_view_save_finish(WEBKIT_WEB_VIEW(source), res, &error));
            if (stream) {
                std::string bytes;
                char buffer[64 * 1024];
                gssize n = 0;
                // g_input_stream_read returns 0 at the end and -1 on an error. Only a clean end
                // stores the bytes, so a partial read leaves them unset and the save fails.
                while ((n = g_input_stream_read(stream.get(), buffer, sizeof buffer, nullptr,
                                                &error)) > 0) {
                    bytes.append(buffer, static_cast<std::size_t>(n));
                }
                if (n == 0) {
                    (*holder)->bytes = std::move(bytes);
                }
            }
            // Reports an error from either finishing the save or reading the stream.
            if (error) {
                g_warning("Save page: %s", error->message);
                g_clear_error(&error);
            }
            (*holder)->done = true;
        },
        new std::shared_ptr<SaveResult>(result));
    // An empty page counts as a failure, so the file is never replaced with nothing.
    if (!WaitUntil([&] { return result->done; }, kSaveTimeoutMs) || !result->bytes ||
        result->bytes->empty()) {
        return false;
    }
    // An atomic write goes through a link to the file it names; here the link itself is
    // what gets replaced.
    std::error_code ec;
    // symlink_status does not follow the link. A missing path sets ec and is not a link, so a new
    // file is simply written.
    if (std::filesystem::is_symlink(std::filesystem::symlink_status(path, ec)) &&
        !std::filesystem::remove(path, ec)) {
        return false;
    }
    return AtomicWriteFile(path, *result->bytes);
}

void kwWB::ShowCertificate(BrowserId id) {
    Browser* b = impl_->Find(id);
    if (!b || !b->view) {
        return;
    }
    GTlsCertificate* certificate = nullptr;  // owned by the view
    GTlsCertificateFlags errors = GTlsCertificateFlags(0);
    // Counts as secure only when the engine reports TLS information and a certificate. A page
    // loaded without TLS gets a one-line message instead of the rows.
    const bool secure = webkit_web_view_get_tls_info(b->view, &certificate, &errors) && certificate;

    GtkWidget* grid = nullptr;
    DialogPtr dialog = NewInfoDialog("Certificate", OwnerWindow(*impl_), &grid);
    if (!secure) {
        GtkWidget* message = gtk_label_new("This page was not sent over a secure connection.");
        gtk_grid_attach(GTK_GRID(grid), message, 0, 0, 2, 1);
        RunAndClose(std::move(dialog));
        return;
    }
    // Each getter returns an owned value, which the smart pointers release when this method
    // returns.
    GCharPtr subject(g_tls_certificate_get_subject_name(certificate));
    GCharPtr issuer(g_tls_certificate_get_issuer_name(certificate));
    DateTimePtr from(g_tls_certificate_get_not_valid_before(certificate));
    DateTimePtr to(g_tls_certificate_get_not_valid_after(certificate));
    PtrArrayPtr dnsNames(g_tls_certificate_get_dns_names(certificate));
    std::string names;
    // Each DNS name is a GBytes that need not end in a NUL, so it is copied with its size. Names
    // are joined with ", ", so two names read "first, second".
    for (guint i = 0; dnsNames && i < dnsNames->len; ++i) {
        gsize size = 0;
        const auto* data = static_cast<const char*>(
            g_bytes_get_data(static_cast<GBytes*>(dnsNames->pdata[i]), &size));
        if (data && size > 0) {
            names += (names.empty() ? "" : ", ") + std::string(data, size);
        }
    }
    // A missing subject or issuer becomes an empty string, which the row shows as kNotAvailable.
    AddInfoRow(grid, 0, "Subject:", subject ? subject.get() : "");
    AddInfoRow(grid, 1, "Issuer:", issuer ? issuer.get() : "");
    AddInfoRow(grid, 2, "Valid from:", FormatDate(from.get()));
    AddInfoRow(grid, 3, "Valid to:", FormatDate(to.get()));
    AddInfoRow(grid, 4, "DNS names:", names);
    RunAndClose(std::move(dialog));
}

void kwWB::ShowPageProperties(BrowserId id) {
    Browser* b = impl_->Find(id);
    if (!b || !b->view) {
        return;
    }
    // Holds the view while MainResourceSize waits in a nested loop.
    auto view = GObjectPtr<WebKitWebView>::Ref(b->view);
    const char* viewTitle = webkit_web_view_get_title(view.get());
    const char* viewUri = webkit_web_view_get_uri(view.get());
    std::string title = viewTitle ? viewTitle : "";
    std::string address = viewUri ? viewUri : "";
    std::string modified;
    // When the document can be read, its title replaces the view's and supplies the modification
    // date; otherwise the view's title stays.
    if (std::optional<DocumentObject> doc = Document(id)) {
        title = doc->title;
        modified = doc->lastModified;
    }
    std::string size;
    // The size is left empty when it cannot be known, and the row then reads kNotAvailable.
    if (std::optional<std::uint64_t> bytes = MainResourceSize(view.get())) {
        size = std::to_string(*bytes) + " bytes";
    }

    GtkWidget* grid = nullptr;
    DialogPtr dialog = NewInfoDialog("Properties", OwnerWindow(*impl_), &grid);
    AddInfoRow(grid, 0, "Title:", title);
    AddInfoRow(grid, 1, "Address:", address);
    AddInfoRow(grid, 2, "Protocol:", ProtocolDisplayName(address));
    AddInfoRow(grid, 3, "Type:", MimeTypeOf(view.get()));
    AddInfoRow(grid, 4, "Size:", size);
    AddInfoRow(grid, 5, "Created:", modified);
    AddInfoRow(grid, 6, "Modified:", modified);
    RunAndClose(std::move(dialog));
}

}  // namespace vz
