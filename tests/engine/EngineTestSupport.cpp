/*
 * Runs fixture pages from an in-memory HTTP or HTTPS server on loopback and drives the GLib main
 * loop for engine tests. TestServer keeps a map from exact path to handler; Page, Serve and
 * Redirect each wrap a fixed Response in a handler, and OnRequest looks the path up, logs it and
 * writes the Response out. WaitFor and Pump spin the default main context, and ControlWindow hosts
 * a kwWB in a shown window. Its wait helpers connect to the control's signals, start the action,
 * spin until a callback sets a flag, then disconnect.
 */
#include "EngineTestSupport.h"

#include <gtest/gtest.h>

namespace vz::test {

TestServer::TestServer(bool tls) : tls_(tls) {
    GError* error = nullptr;
    if (tls) {
        GTlsCertificate* cert =
            g_tls_certificate_new_from_files(FixturePath("selfsigned-cert.pem").c_str(),
                                             FixturePath("selfsigned-key.pem").c_str(), &error);
        // On a certificate failure the constructor returns with server_ still null and port_ at 0,
        // so the destructor skips teardown.
        if (!cert) {
            ADD_FAILURE() << "certificate: " << (error ? error->message : "?");
            g_clear_error(&error);
            return;
        }
        server_ = soup_server_new("tls-certificate", cert, nullptr);
        g_object_unref(cert);
    } else {
        server_ = soup_server_new(nullptr, nullptr);
    }
    soup_server_add_handler(server_, nullptr, &TestServer::OnRequest, this, nullptr);
    GInetAddress* loopback = g_inet_address_new_loopback(G_SOCKET_FAMILY_IPV4);
    // Port 0 lets the system pick a free port; the real one is read back from the server's URIs
    // below.
    GSocketAddress* address = g_inet_socket_address_new(loopback, 0);
    g_object_unref(loopback);
    if (!soup_server_listen(server_, address,
                            tls ? SOUP_SERVER_LISTEN_HTTPS : SoupServerListenOptions(0), &error)) {
        ADD_FAILURE() << "listen: " << error->message;
        g_clear_error(&error);
    }
    g_object_unref(address);
    GSList* uris = soup_server_get_uris(server_);
    if (uris) {
        port_ = g_uri_get_port(static_cast<GUri*>(uris->data));
    }
    g_slist_free_full(uris, reinterpret_cast<GDestroyNotify>(g_uri_unref));
}

TestServer::~TestServer() {
    if (server_) {
        soup_server_disconnect(server_);
        g_object_unref(server_);
    }
}

void TestServer::Page(const std::string& path, const std::string& html) {
    Response r;
    r.body = html;
    Serve(path, r);
}

void TestServer::Serve(const std::string& path, Response response) {
    // The response is captured by value, so every request gets its own copy; a later call for the
    // same path replaces the handler, as Handle does.
    handlers_[path] = [response](const std::string&, SoupServerMessage*) { return response; };
}

void TestServer::Redirect(const std::string& path, const std::string& to, int status) {
    Response r;
    r.status = status;
    r.headers.push_back({"Location", to});
    Serve(path, r);
}

void TestServer::Handle(const std::string& path, Handler handler) {
    handlers_[path] = std::move(handler);
}

std::string TestServer::Url(const std::string& path) const {
    return std::string(tls_ ? "https" : "http") + "://127.0.0.1:" + std::to_string(port_) + path;
}

void TestServer::OnRequest(SoupServer*, SoupServerMessage* msg, const char* path, GHashTable*,
                           gpointer data) {
    auto* self = static_cast<TestServer*>(data);
    // The path is logged before the lookup, so requests answered with 404 also show up in
    // Requests().
    self->requests_.push_back(path);
    auto it = self->handlers_.find(path);
    if (it == self->handlers_.end()) {
        soup_server_message_set_status(msg, 404, nullptr);
        const char* body = "<html><head><title>Not here</title></head><body>404</body></html>";
        soup_server_message_set_response(msg, "text/html", SOUP_MEMORY_STATIC, body, strlen(body));
        return;
    }
    Response r = it->second(path, msg);
    soup_server_message_set_status(msg, r.status, nullptr);
    SoupMessageHeaders* headers = soup_server_message_get_response_headers(msg);
    for (const auto& [name, value] : r.headers) {
        soup_message_headers_append(headers, name.c_str(), value.c_str());
    }
    // SOUP_MEMORY_COPY is needed because r is a local that is destroyed when this returns.
    soup_server_message_set_response(msg, r.contentType.c_str(), SOUP_MEMORY_COPY, r.body.data(),
                                     r.body.size());
}

bool WaitFor(const std::function<bool()>& done, int timeoutMs) {
    // For example, timeoutMs 3000 puts end 3,000,000 microseconds after now.
    gint64 end = g_get_monotonic_time() + static_cast<gint64>(timeoutMs) * 1000;
    while (!done()) {
        // The deadline is checked only after done() fails, so a condition that turns true just as
        // time runs out still counts as success.
        if (g_get_monotonic_time() > end) {
            return false;
        }
        // The iteration does not block; when nothing was dispatched, a 1 ms sleep keeps the loop
        // from spinning hot.
        if (!g_main_context_iteration(nullptr, FALSE)) {
            g_usleep(1000);
        }
    }
    return true;
}

void Pump(int ms) {
    // The condition is never true, so this always runs the full ms.
    WaitFor([] { return false; }, ms);
}

ControlWindow::ControlWindow(int width, int height) {
    window_ = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    gtk_window_set_default_size(GTK_WINDOW(window_), width, height);
    control_ = std::make_unique<kwWB>();
    gtk_container_add(GTK_CONTAINER(window_), control_->Widget());
    gtk_widget_show_all(window_);
    // A short spin lets the window be mapped and realized before a test uses the control.
    Pump(50);
}

ControlWindow::~ControlWindow() {
    // No main-loop turn here: another window of the same test may still be alive, and its
    // events would reach handlers whose captured state is already gone.
    control_.reset();
    gtk_widget_destroy(window_);
}

BrowserId ControlWindow::AddBrowserAndWait() {
    bool complete = false;
    sigc::connection connection = control_->DocumentComplete.connect(
        [&](BrowserId, const std::string&, bool topLevel) { complete = complete || topLevel; });
    BrowserId id = control_->AddBrowser();
    // With an empty start address no page loads, so waiting would only run into the timeout.
    if (!control_->Settings().startAddress.empty()) {
        WaitFor([&] { return complete; });
    }
    // The handler captures the local flag by reference, so it must be disconnected before this
    // returns.
    connection.disconnect();
    return id;
}

bool ControlWindow::NavigateAndWait(BrowserId id, const std::string& url, int timeoutMs) {
    bool done = false;
    sigc::connection c1 = control_->DocumentComplete.connect(
        [&](BrowserId b, const std::string&, bool top) { done = done || (b == id && top); });
    sigc::connection c2 = control_->NavigateError.connect(
        [&](BrowserId b, const std::string&, long, bool&) { done = done || b == id; });
    control_->Navigate(id, url);
    bool ok = WaitFor([&] { return done; }, timeoutMs);
    c1.disconnect();
    c2.disconnect();
    return ok;
}

std::string FixturePath(const std::string& name) {
    return std::string(VZ_ENGINE_FIXTURES) + "/" + name;
}

}  // namespace vz::test
