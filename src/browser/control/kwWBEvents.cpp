#include <cmath>
#include <cstring>

#include "browser/control/EngineEnvironment.h"
#include "browser/control/kwWBPrivate.h"
#include "core/TextCodec.h"
#include "downloads/StatusTexts.h"

// The engine's signals on each view, turned into the control's events.

namespace vz {

namespace {

std::string HeadersText(SoupMessageHeaders* headers) {
    std::string text;
    if (!headers) {
        return text;
    }
    SoupMessageHeadersIter iter;
    soup_message_headers_iter_init(&iter, headers);
    const char* name = nullptr;
    const char* value = nullptr;
    while (soup_message_headers_iter_next(&iter, &name, &value)) {
        text += name;
        text += ": ";
        text += value;
        text += "\r\n";
    }
    return text;
}

std::string ErrorPageHtml(const std::string& url, long code) {
    return "<html><head><title>This page cannot be displayed</title></head><body>"
           "<h1>This page cannot be displayed</h1><p>" +
           EscapeHtml(url) + "</p><p>" + EscapeHtml(StatusCodeText(code)) + "</p></body></html>";
}

// Everything a C callback needs to find its way back.
kwWB::Impl* ImplOf(gpointer data) {
    return static_cast<kwWB::Impl*>(data);
}

Browser* BrowserOf(kwWB::Impl* impl, WebKitWebView* view) {
    return impl->FindByView(view);
}

void OnDownloadStartedCb(WebKitWebContext*, WebKitDownload* download, gpointer data) {
    Safely("download-started", [&] { OnDownloadStarted(*ImplOf(data), download); });
}

gboolean OnToplevelKeyPress(GtkWidget* toplevel, GdkEventKey* event, gpointer data);

void OnHierarchyChanged(GtkWidget* widget, GtkWidget*, gpointer data) {
    auto* impl = ImplOf(data);
    GtkWidget* toplevel = gtk_widget_get_toplevel(widget);
    if (!gtk_widget_is_toplevel(toplevel)) {
        toplevel = nullptr;
    }
    if (toplevel == impl->hookedToplevel) {
        return;
    }
    if (impl->hookedToplevel && impl->toplevelKeyHandler) {
        g_signal_handler_disconnect(impl->hookedToplevel, impl->toplevelKeyHandler);
        g_object_remove_weak_pointer(G_OBJECT(impl->hookedToplevel),
                                     reinterpret_cast<gpointer*>(&impl->hookedToplevel));
    }
    impl->hookedToplevel = toplevel;
    impl->toplevelKeyHandler = 0;
    if (toplevel) {
        g_object_add_weak_pointer(G_OBJECT(toplevel),
                                  reinterpret_cast<gpointer*>(&impl->hookedToplevel));
        impl->toplevelKeyHandler =
            g_signal_connect(toplevel, "key-press-event", G_CALLBACK(OnToplevelKeyPress), impl);
    }
}

// Marks the time the engine is inside one of its callbacks: loads asked for then are
// started from the main loop instead.
struct InCallback {
    explicit InCallback(kwWB::Impl* impl) : impl_(impl) { ++impl_->callbackDepth; }
    ~InCallback() { --impl_->callbackDepth; }
    InCallback(const InCallback&) = delete;
    InCallback& operator=(const InCallback&) = delete;

  private:
    kwWB::Impl* impl_;
};

void RefuseNavigation(WebKitPolicyDecision* decision) {
    webkit_policy_decision_ignore(decision);
}

gboolean OnDecidePolicy(WebKitWebView* view, WebKitPolicyDecision* decision,
                        WebKitPolicyDecisionType type, gpointer data) {
    auto* impl = ImplOf(data);
    InCallback inCallback(impl);
    gboolean handled = FALSE;
    Safely("decide-policy", [&] {
        Browser* b = BrowserOf(impl, view);
        if (!b) {
            return;
        }
        if (type == WEBKIT_POLICY_DECISION_TYPE_RESPONSE) {
            auto* response = WEBKIT_RESPONSE_POLICY_DECISION(decision);
            WebKitURIResponse* r = webkit_response_policy_decision_get_response(response);
            const bool mainResource =
                webkit_response_policy_decision_is_main_frame_main_resource(response);
            const guint status = webkit_uri_response_get_status_code(r);
            if (mainResource && status >= 400) {
                bool cancel = false;
                impl->self->NavigateError(b->id, webkit_uri_response_get_uri(r),
                                          static_cast<long>(status), cancel);
                if (cancel) {
                    // No error page: the server's page is not shown either.
                    b->mainResourceFailed = true;
                    RefuseNavigation(decision);
                    handled = TRUE;
                    return;
                }
            }
            if (!webkit_response_policy_decision_is_mime_type_supported(response)) {
                webkit_policy_decision_download(decision);
                handled = TRUE;
            }
            return;
        }
        if (type == WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION) {
            // A link with a target goes on to the engine's "create", where the new-window
            // events decide; the page then loads in the browser that receives it, whose
            // own navigation check runs there.
            return;
        }
        auto* nav = WEBKIT_NAVIGATION_POLICY_DECISION(decision);
        WebKitNavigationAction* action =
            webkit_navigation_policy_decision_get_navigation_action(nav);
        WebKitURIRequest* request = webkit_navigation_action_get_request(action);
        const std::string uri = webkit_uri_request_get_uri(request);
        // The engine does not tell frame navigations from page navigations; every one of
        // them, redirects included, is put to the same check.
        bool cancel = false;
        impl->self->BeforeNavigate2(b->id, uri, true, cancel);
        if (cancel) {
            RefuseNavigation(decision);
            handled = TRUE;
            return;
        }
        if (b->scriptsStopped && uri != b->scriptsStoppedUrl) {
            // Scripts were stopped for one page only.
            webkit_web_view_set_settings(view, impl->webSettings.get());
            b->scriptsStopped = false;
        }
    });
    return handled;
}

void EmitCommandState(kwWB::Impl* impl, Browser* b) {
    impl->self->CommandStateChange(b->id, 1, webkit_web_view_can_go_forward(b->view) != FALSE);
    impl->self->CommandStateChange(b->id, 2, webkit_web_view_can_go_back(b->view) != FALSE);
}

void OnLoadChanged(WebKitWebView* view, WebKitLoadEvent event, gpointer data) {
    auto* impl = ImplOf(data);
    Safely("load-changed", [&] {
        Browser* b = BrowserOf(impl, view);
        if (!b) {
            return;
        }
        kwWB& c = *impl->self;
        switch (event) {
            case WEBKIT_LOAD_STARTED:
                b->readyState = ready::kLoading;
                b->mainResourceFailed = false;
                c.DownloadBegin(b->id);
                break;
            case WEBKIT_LOAD_REDIRECTED:
                break;
            case WEBKIT_LOAD_COMMITTED: {
                b->readyState = ready::kInteractive;
                GTlsCertificate* cert = nullptr;
                GTlsCertificateFlags errors{};
                const bool secure = webkit_web_view_get_tls_info(view, &cert, &errors);
                const char* uri = webkit_web_view_get_uri(view);
                const bool https = uri && g_str_has_prefix(uri, "https:");
                c.SetSecureLockIcon(b->id, secure && https && errors == 0 ? 6 : 0);
                RecordVisitedPage(uri ? uri : "");
                EmitCommandState(impl, b);
                break;
            }
            case WEBKIT_LOAD_FINISHED: {
                b->readyState = ready::kComplete;
                c.ProgressChange(b->id, -1, 100);
                c.DownloadComplete(b->id);
                const char* uri = webkit_web_view_get_uri(view);
                if (!b->mainResourceFailed) {
                    c.DocumentComplete(b->id, uri ? uri : "", true);
                }
                EmitCommandState(impl, b);
                break;
            }
        }
    });
}

gboolean OnLoadFailed(WebKitWebView* view, WebKitLoadEvent, gchar* failingUri, GError* error,
                      gpointer data) {
    auto* impl = ImplOf(data);
    InCallback inCallback(impl);
    gboolean handled = FALSE;
    Safely("load-failed", [&] {
        Browser* b = BrowserOf(impl, view);
        if (!b) {
            return;
        }
        // A navigation that was stopped, refused by policy or turned into a download is not
        // an error the visitor needs to see.
        if (g_error_matches(error, WEBKIT_NETWORK_ERROR, WEBKIT_NETWORK_ERROR_CANCELLED) ||
            g_error_matches(error, WEBKIT_POLICY_ERROR,
                            WEBKIT_POLICY_ERROR_FRAME_LOAD_INTERRUPTED_BY_POLICY_CHANGE) ||
            g_error_matches(error, WEBKIT_DOWNLOAD_ERROR,
                            WEBKIT_DOWNLOAD_ERROR_CANCELLED_BY_USER)) {
            b->mainResourceFailed = true;
            handled = TRUE;
            return;
        }
        b->mainResourceFailed = true;
        const std::string url = failingUri ? failingUri : "";
        const long code = FailureCode(error);
        bool cancel = false;
        impl->self->NavigateError(b->id, url, code, cancel);
        handled = TRUE;
        if (!cancel) {
            webkit_web_view_load_alternate_html(view, ErrorPageHtml(url, code).c_str(), url.c_str(),
                                                nullptr);
        }
    });
    return handled;
}

gboolean OnLoadFailedWithTlsErrors(WebKitWebView* view, gchar* failingUri,
                                   GTlsCertificate* certificate, GTlsCertificateFlags errors,
                                   gpointer data) {
    auto* impl = ImplOf(data);
    gboolean handled = FALSE;
    Safely("load-failed-with-tls-errors", [&] {
        Browser* b = BrowserOf(impl, view);
        if (!b) {
            return;
        }
        long result = 1;  // anything but 0 refuses
        impl->self->OnHTTPSecurityProblem(b->id, TlsProblemCode(errors), result);
        handled = TRUE;
        GUri* uri = g_uri_parse(failingUri, G_URI_FLAGS_NONE, nullptr);
        const char* host = uri ? g_uri_get_host(uri) : nullptr;
        // The failed load still finishes; it must not count as a completed document.
        b->mainResourceFailed = true;
        if (result == 0 && host) {
            webkit_web_context_allow_tls_certificate_for_host(webkit_web_view_get_context(view),
                                                              certificate, host);
            // Load again once the engine is done with the failed load.
            LoadLater(view, failingUri);
        } else {
            bool cancel = false;
            const long code = static_cast<std::int32_t>(0x800C000E);
            impl->self->NavigateError(b->id, failingUri, code, cancel);
            if (!cancel) {
                webkit_web_view_load_alternate_html(view, ErrorPageHtml(failingUri, code).c_str(),
                                                    failingUri, nullptr);
            }
        }
        if (uri) {
            g_uri_unref(uri);
        }
    });
    return handled;
}

void OnTitleChanged(WebKitWebView* view, GParamSpec*, gpointer data) {
    auto* impl = ImplOf(data);
    Safely("notify::title", [&] {
        if (Browser* b = BrowserOf(impl, view)) {
            const char* title = webkit_web_view_get_title(view);
            impl->self->TitleChange(b->id, title ? title : "");
        }
    });
}

void OnProgressChanged(WebKitWebView* view, GParamSpec*, gpointer data) {
    auto* impl = ImplOf(data);
    Safely("notify::estimated-load-progress", [&] {
        if (Browser* b = BrowserOf(impl, view)) {
            const double p = webkit_web_view_get_estimated_load_progress(view);
            impl->self->ProgressChange(b->id, std::lround(p * 100.0), 100);
        }
    });
}

void OnMouseTargetChanged(WebKitWebView* view, WebKitHitTestResult* hit, guint, gpointer data) {
    auto* impl = ImplOf(data);
    Safely("mouse-target-changed", [&] {
        if (Browser* b = BrowserOf(impl, view)) {
            const char* link = webkit_hit_test_result_context_is_link(hit)
                                   ? webkit_hit_test_result_get_link_uri(hit)
                                   : nullptr;
            impl->self->StatusTextChange(b->id, link ? link : "");
        }
    });
}

void OnBackForwardChanged(WebKitBackForwardList*, WebKitBackForwardListItem*, gpointer,
                          gpointer data) {
    auto* browserView = static_cast<WebKitWebView*>(data);
    auto* impl = static_cast<kwWB::Impl*>(g_object_get_data(G_OBJECT(browserView), "vz-impl"));
    if (!impl) {
        return;
    }
    Safely("back-forward-list changed", [&] {
        if (Browser* b = BrowserOf(impl, browserView)) {
            EmitCommandState(impl, b);
        }
    });
}

GtkWidget* OnCreate(WebKitWebView* view, WebKitNavigationAction* action, gpointer data) {
    auto* impl = ImplOf(data);
    InCallback inCallback(impl);
    GtkWidget* created = nullptr;
    Safely("create", [&] {
        Browser* b = BrowserOf(impl, view);
        if (!b) {
            return;
        }
        kwWB& c = *impl->self;
        WebKitURIRequest* request = webkit_navigation_action_get_request(action);
        const std::string url = request ? webkit_uri_request_get_uri(request) : "";
        const char* name = webkit_navigation_action_get_frame_name(action);
        const char* opener = webkit_web_view_get_uri(view);
        c.WBEvaluateNewWindow(b->id, url, name ? name : "", "", opener ? opener : "");
        NewWindowTarget target;
        bool cancel = false;
        // The newer event carries the addresses; the older one is raised only for a
        // window that listens to it alone, so a request is never decided twice.
        if (!c.NewWindow3.empty()) {
            c.NewWindow3(b->id, target, cancel, 0, opener ? opener : "", url);
        } else {
            c.NewWindow2(b->id, target, cancel);
        }
        if (cancel) {
            return;
        }
        if (auto* targetControl = dynamic_cast<kwWB*>(target.control)) {
            Browser* nb = targetControl->Internals().CreateBrowser(target.id, view);
            if (nb) {
                nb->relatedTo = view;
                impl->relatedViews[b->id].push_back({&targetControl->Internals(), target.id});
                // The engine takes over one reference of what "create" returns; the
                // control keeps its own.
                created = GTK_WIDGET(g_object_ref(nb->view));
            }
            return;
        }
        // Nobody took the window: a kiosk opens no window of its own, so the page goes
        // to the browser that asked for it.
        if (!url.empty()) {
            LoadLater(view, url);
        }
    });
    return created;
}

void OnClose(WebKitWebView* view, gpointer data) {
    auto* impl = ImplOf(data);
    Safely("close", [&] {
        Browser* b = BrowserOf(impl, view);
        if (!b) {
            return;
        }
        bool cancel = false;
        const BrowserId id = b->id;
        impl->self->WindowClosing(id, cancel);
        if (!cancel) {
            impl->self->RemoveBrowser(id);
        }
    });
}

void OnGeometryChanged(WebKitWindowProperties* properties, GParamSpec*, gpointer data) {
    auto* view = static_cast<WebKitWebView*>(data);
    auto* impl = static_cast<kwWB::Impl*>(g_object_get_data(G_OBJECT(view), "vz-impl"));
    if (!impl) {
        return;
    }
    Safely("notify::geometry", [&] {
        Browser* b = BrowserOf(impl, view);
        if (!b) {
            return;
        }
        GdkRectangle geometry{};
        webkit_window_properties_get_geometry(properties, &geometry);
        if (geometry.width > 0) {
            impl->self->WindowSetWidth(b->id, geometry.width);
        }
        if (geometry.height > 0) {
            impl->self->WindowSetHeight(b->id, geometry.height);
        }
    });
}

gboolean OnScriptDialog(WebKitWebView* view, WebKitScriptDialog* dialog, gpointer data) {
    auto* impl = ImplOf(data);
    gboolean handled = FALSE;
    Safely("script-dialog", [&] {
        Browser* b = BrowserOf(impl, view);
        if (!b) {
            return;
        }
        const auto type = webkit_script_dialog_get_dialog_type(dialog);
        long boxType = 48;  // alert: exclamation icon, OK
        if (type == WEBKIT_SCRIPT_DIALOG_CONFIRM ||
            type == WEBKIT_SCRIPT_DIALOG_BEFORE_UNLOAD_CONFIRM) {
            boxType = 33;  // question icon, OK and Cancel
        } else if (type == WEBKIT_SCRIPT_DIALOG_PROMPT) {
            boxType = 1;
        }
        long result = -1;  // -1: show it; 0: not shown
        const char* message = webkit_script_dialog_get_message(dialog);
        const char* uri = webkit_web_view_get_uri(view);
        impl->self->DocHostShowMessage(b->id, message ? message : "", uri ? uri : "", boxType,
                                       result);
        if (result == 0 || impl->settings.silent) {
            // Not shown: alerts just return, questions are answered "no", and a page that
            // is left is left.
            if (type == WEBKIT_SCRIPT_DIALOG_CONFIRM) {
                webkit_script_dialog_confirm_set_confirmed(dialog, FALSE);
            } else if (type == WEBKIT_SCRIPT_DIALOG_BEFORE_UNLOAD_CONFIRM) {
                webkit_script_dialog_confirm_set_confirmed(dialog, TRUE);
            }
            handled = TRUE;
        }
    });
    return handled;
}

gboolean OnPermissionRequest(WebKitWebView*, WebKitPermissionRequest* request, gpointer) {
    // Camera, microphone, location, notifications, pointer lock, storage access: a public
    // machine grants none of them.
    webkit_permission_request_deny(request);
    return TRUE;
}

gboolean OnRunFileChooser(WebKitWebView*, WebKitFileChooserRequest* request, gpointer) {
    // The visitor may not browse the kiosk's file system through a page's upload field.
    webkit_file_chooser_request_cancel(request);
    return TRUE;
}

gboolean OnLeaveFullscreen(WebKitWebView* view, gpointer data) {
    // The page leaves its full-screen mode, but the kiosk window stays full screen.
    if (Browser* b = BrowserOf(ImplOf(data), view)) {
        b->pageFullscreen = false;
    }
    return TRUE;
}

gboolean OnEnterFullscreen(WebKitWebView* view, gpointer data) {
    // The kiosk window already covers the screen; nothing needs to change on our side.
    if (Browser* b = BrowserOf(ImplOf(data), view)) {
        b->pageFullscreen = true;
    }
    return TRUE;
}

gboolean OnAuthenticate(WebKitWebView*, WebKitAuthenticationRequest* request, gpointer data) {
    auto* impl = ImplOf(data);
    if (impl->settings.silent) {
        webkit_authentication_request_cancel(request);
        return TRUE;
    }
    return FALSE;
}

gboolean OnShowNotification(WebKitWebView*, WebKitNotification*, gpointer) {
    return TRUE;
}

gboolean OnPrintRequested(WebKitWebView*, WebKitPrintOperation*, gpointer data) {
    // window.print() in silent mode prints nothing and shows nothing. Otherwise the engine
    // shows its print dialog, which offers printers only.
    if (ImplOf(data)->settings.silent) {
        return TRUE;
    }
    ConfineUiProcessPrinting();
    return FALSE;
}

gboolean OnContextMenuCb(WebKitWebView* view, WebKitContextMenu* menu, GdkEvent* event,
                         WebKitHitTestResult* hit, gpointer data) {
    auto* impl = ImplOf(data);
    gboolean suppress = TRUE;
    Safely("context-menu", [&] {
        Browser* b = BrowserOf(impl, view);
        if (!b) {
            return;
        }
        long type = ctx::kDefault;
        if (webkit_hit_test_result_context_is_scrollbar(hit)) {
            type = ctx::kVScroll;
        } else if (webkit_hit_test_result_context_is_editable(hit)) {
            type = ctx::kControl;
        } else if (webkit_hit_test_result_context_is_image(hit)) {
            type = ctx::kImage;
        } else if (webkit_hit_test_result_context_is_link(hit)) {
            type = ctx::kAnchor;
        } else if (webkit_hit_test_result_context_is_selection(hit)) {
            type = ctx::kTextSelect;
        }
        ContextElement element = b->lastContextElement;
        // The bridge's report can be missing (scripts of the frame not yet run); the hit
        // test still knows the addresses.
        if (element.tagName.empty()) {
            if (webkit_hit_test_result_context_is_image(hit)) {
                element.tagName = "img";
                const char* src = webkit_hit_test_result_get_image_uri(hit);
                element.src = src ? src : "";
                if (webkit_hit_test_result_context_is_link(hit)) {
                    element.hasParent = true;
                    element.parentTagName = "a";
                    const char* href = webkit_hit_test_result_get_link_uri(hit);
                    element.parentHref = href ? href : "";
                }
            } else if (webkit_hit_test_result_context_is_link(hit)) {
                element.tagName = "a";
                const char* href = webkit_hit_test_result_get_link_uri(hit);
                const char* label = webkit_hit_test_result_get_link_label(hit);
                element.href = href ? href : "";
                element.outerText = label ? label : "";
            }
        }
        gdouble x = 0;
        gdouble y = 0;
        if (event) {
            gdk_event_get_root_coords(event, &x, &y);
        }
        bool useDefault = false;
        impl->self->OnContextMenu(b->id, type, std::lround(x), std::lround(y), element, useDefault);
        b->lastContextElement = ContextElement{};
        if (useDefault) {
            TrimStandardContextMenu(menu);
            suppress = webkit_context_menu_get_n_items(menu) > 0 ? FALSE : TRUE;
        }
    });
    return suppress;
}

gboolean OnToplevelKeyPress(GtkWidget* toplevel, GdkEventKey* event, gpointer data) {
    auto* impl = ImplOf(data);
    gboolean block = FALSE;
    Safely("key-press-event", [&] {
        // Only keys meant for one of this control's pages.
        GtkWidget* focus = gtk_window_get_focus(GTK_WINDOW(toplevel));
        Browser* b = nullptr;
        for (auto& [id, browser] : impl->browsers) {
            if (focus && (focus == GTK_WIDGET(browser->view) ||
                          gtk_widget_is_ancestor(focus, GTK_WIDGET(browser->view)))) {
                b = browser.get();
            }
        }
        if (!b) {
            return;
        }
        // The engine misses an Escape that comes while a page is still settling into full
        // screen, and after that ignores every other one: the visitor would be held in the
        // page's full-screen view. The page is asked to leave it instead, which works in
        // every state, and the key goes no further, as in any browser.
        if (b->pageFullscreen && event->keyval == GDK_KEY_Escape) {
            webkit_web_view_evaluate_javascript(
                b->view, "if (document.fullscreenElement) document.exitFullscreen();", -1,
                kBridgeWorldName, nullptr, nullptr, nullptr, nullptr);
            block = TRUE;
            return;
        }
        const long key = VirtualKeyOf(event->keyval);
        if (key == 0) {
            return;
        }
        long modifier = 0;
        if (event->state & GDK_CONTROL_MASK) {
            modifier = 17;
        } else if (event->state & GDK_MOD1_MASK) {
            modifier = 18;
        }
        bool cancel = false;
        impl->self->OnWBKeyDown(b->id, key, modifier, cancel);
        block = cancel ? TRUE : FALSE;
    });
    return block;
}

gboolean OnDragDrop(GtkWidget* widget, GdkDragContext* context, gint, gint, guint time, gpointer) {
    // Ask for the data; the decision is made when it arrives.
    GdkAtom target = gtk_drag_dest_find_target(widget, context, nullptr);
    if (target == GDK_NONE) {
        gtk_drag_finish(context, FALSE, FALSE, time);
        return TRUE;
    }
    g_object_set_data(G_OBJECT(widget), "vz-drop-pending", GINT_TO_POINTER(1));
    gtk_drag_get_data(widget, context, target, time);
    return TRUE;
}

void OnDragDataReceived(GtkWidget* widget, GdkDragContext* context, gint, gint,
                        GtkSelectionData* selection, guint, guint time, gpointer data) {
    if (!g_object_get_data(G_OBJECT(widget), "vz-drop-pending")) {
        return;  // data asked for while hovering: the engine's own business
    }
    g_object_set_data(G_OBJECT(widget), "vz-drop-pending", nullptr);
    auto* impl = ImplOf(data);
    // The engine would navigate to whatever is dropped; the program decides instead.
    g_signal_stop_emission_by_name(widget, "drag-data-received");
    gtk_drag_finish(context, FALSE, FALSE, time);
    Safely("drag-data-received", [&] {
        Browser* b = BrowserOf(impl, WEBKIT_WEB_VIEW(widget));
        if (!b) {
            return;
        }
        std::string text;
        gchar** uris = gtk_selection_data_get_uris(selection);
        if (uris && uris[0]) {
            text = uris[0];
        } else {
            guchar* t = gtk_selection_data_get_text(selection);
            text = t ? reinterpret_cast<char*>(t) : "";
            g_free(t);
        }
        g_strfreev(uris);
        while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) {
            text.pop_back();
        }
        if (!text.empty()) {
            impl->self->OnWBDrop(b->id, text, 2);
        }
    });
}

void OnWebProcessTerminated(WebKitWebView* view, WebKitWebProcessTerminationReason, gpointer data) {
    auto* impl = ImplOf(data);
    Safely("web-process-terminated", [&] {
        Browser* b = BrowserOf(impl, view);
        if (!b) {
            return;
        }
        b->hangTimer.Stop();
        b->probeOutstanding = false;
        b->pageFullscreen = false;
        b->readyState = ready::kUninitialized;
        // The control ended a hanging page's process itself: the home page always comes
        // back, as it cannot hang, and a visitor who keeps opening the hanging page must
        // not be left with a dead tab.
        const bool endedAsHung = b->endingHungProcess;
        b->endingHungProcess = false;
        if (!endedAsHung) {
            // A crashing page must not take the kiosk into a reload loop: back to the home
            // address, but at most three times a minute.
            const auto now = std::chrono::steady_clock::now();
            while (!b->crashes.empty() && now - b->crashes.front() > std::chrono::minutes(1)) {
                b->crashes.pop_front();
            }
            if (b->crashes.size() >= 3) {
                return;
            }
            b->crashes.push_back(now);
        }
        const std::string& home = GetEngineOptions().homeAddress;
        webkit_web_view_load_uri(view, home.empty() ? "about:blank" : home.c_str());
    });
}

// Header events: every resource of the page, redirects included.
void OnResourceSentRequest(WebKitWebResource* resource, WebKitURIRequest* request,
                           WebKitURIResponse* redirected, gpointer data) {
    auto* view = static_cast<WebKitWebView*>(data);
    auto* impl = static_cast<kwWB::Impl*>(g_object_get_data(G_OBJECT(view), "vz-impl"));
    if (!impl || !impl->headerEvents) {
        return;
    }
    Safely("sent-request", [&] {
        Browser* b = BrowserOf(impl, view);
        if (!b) {
            return;
        }
        // The first request was reported when the resource started; here only the hops
        // of a redirect are new.
        if (!redirected) {
            return;
        }
        const char* uri = webkit_uri_request_get_uri(request);
        impl->self->ProtocolHandlerOnResponse(
            b->id, webkit_uri_response_get_uri(redirected),
            HeadersText(webkit_uri_response_get_http_headers(redirected)), uri ? uri : "",
            HeadersText(webkit_uri_request_get_http_headers(request)));
        impl->self->ProtocolHandlerOnBeginTransaction(
            b->id, uri ? uri : "", HeadersText(webkit_uri_request_get_http_headers(request)));
    });
    (void)resource;
}

void OnResourceResponse(WebKitWebResource* resource, GParamSpec*, gpointer data) {
    auto* view = static_cast<WebKitWebView*>(data);
    auto* impl = static_cast<kwWB::Impl*>(g_object_get_data(G_OBJECT(view), "vz-impl"));
    if (!impl || !impl->headerEvents) {
        return;
    }
    Safely("notify::response", [&] {
        Browser* b = BrowserOf(impl, view);
        WebKitURIResponse* response = webkit_web_resource_get_response(resource);
        if (!b || !response) {
            return;
        }
        impl->self->ProtocolHandlerOnResponse(
            b->id, webkit_uri_response_get_uri(response),
            HeadersText(webkit_uri_response_get_http_headers(response)), "", "");
    });
}

void OnResourceLoadStarted(WebKitWebView* view, WebKitWebResource* resource,
                           WebKitURIRequest* request, gpointer data) {
    auto* impl = ImplOf(data);
    if (!impl->headerEvents) {
        return;
    }
    Safely("resource-load-started", [&] {
        Browser* b = BrowserOf(impl, view);
        if (!b) {
            return;
        }
        const char* uri = webkit_uri_request_get_uri(request);
        impl->self->ProtocolHandlerOnBeginTransaction(
            b->id, uri ? uri : "", HeadersText(webkit_uri_request_get_http_headers(request)));
        g_signal_connect_object(resource, "sent-request", G_CALLBACK(OnResourceSentRequest), view,
                                GConnectFlags(0));
        g_signal_connect_object(resource, "notify::response", G_CALLBACK(OnResourceResponse), view,
                                GConnectFlags(0));
    });
}

}  // namespace

// Starts a load from the main loop. Loads started inside some engine callbacks (a failed
// load, a new-window request) would run into the engine's own handling of that event.
void LoadLater(WebKitWebView* view, const std::string& uri) {
    struct Pending {
        GObjectPtr<WebKitWebView> view;
        std::string uri;
    };
    auto* pending = new Pending{GObjectPtr<WebKitWebView>::Ref(view), uri};
    g_idle_add_full(
        G_PRIORITY_DEFAULT_IDLE,
        [](gpointer p) -> gboolean {
            auto* r = static_cast<Pending*>(p);
            webkit_web_view_load_uri(r->view.get(), r->uri.c_str());
            return G_SOURCE_REMOVE;
        },
        pending, [](gpointer p) { delete static_cast<Pending*>(p); });
}

void ConnectControlSignals(kwWB::Impl* impl) {
    g_signal_connect(SharedWebContext(), "download-started", G_CALLBACK(OnDownloadStartedCb), impl);
    // Keys reach the top-level window before the page sees them; the control listens there
    // for its key event.
    g_signal_connect(impl->stack, "hierarchy-changed", G_CALLBACK(OnHierarchyChanged), impl);
}

void kwWB::Impl::ConnectView(Browser& b) {
    GObject* v = G_OBJECT(b.view);
    g_object_set_data(v, "vz-impl", this);
    auto on = [&](const char* signal, GCallback cb) {
        b.handlers.push_back(g_signal_connect(v, signal, cb, this));
    };
    on("decide-policy", G_CALLBACK(OnDecidePolicy));
    on("load-changed", G_CALLBACK(OnLoadChanged));
    on("load-failed", G_CALLBACK(OnLoadFailed));
    on("load-failed-with-tls-errors", G_CALLBACK(OnLoadFailedWithTlsErrors));
    on("notify::title", G_CALLBACK(OnTitleChanged));
    on("notify::estimated-load-progress", G_CALLBACK(OnProgressChanged));
    on("mouse-target-changed", G_CALLBACK(OnMouseTargetChanged));
    on("create", G_CALLBACK(OnCreate));
    on("close", G_CALLBACK(OnClose));
    on("script-dialog", G_CALLBACK(OnScriptDialog));
    on("permission-request", G_CALLBACK(OnPermissionRequest));
    on("run-file-chooser", G_CALLBACK(OnRunFileChooser));
    on("enter-fullscreen", G_CALLBACK(OnEnterFullscreen));
    on("leave-fullscreen", G_CALLBACK(OnLeaveFullscreen));
    on("authenticate", G_CALLBACK(OnAuthenticate));
    on("show-notification", G_CALLBACK(OnShowNotification));
    on("print", G_CALLBACK(OnPrintRequested));
    on("context-menu", G_CALLBACK(OnContextMenuCb));
    on("web-process-terminated", G_CALLBACK(OnWebProcessTerminated));
    on("notify::is-web-process-responsive", G_CALLBACK(OnWebProcessResponsiveChanged));
    StartHangProbe(*this, b);
    on("resource-load-started", G_CALLBACK(OnResourceLoadStarted));
    on("drag-drop", G_CALLBACK(OnDragDrop));
    on("drag-data-received", G_CALLBACK(OnDragDataReceived));
    g_signal_connect_object(webkit_web_view_get_back_forward_list(b.view), "changed",
                            G_CALLBACK(OnBackForwardChanged), b.view, GConnectFlags(0));
    g_signal_connect_object(webkit_web_view_get_window_properties(b.view), "notify::geometry",
                            G_CALLBACK(OnGeometryChanged), b.view, GConnectFlags(0));
}

}  // namespace vz
