#pragma once

#include <gtk/gtk.h>
#include <libsoup/soup.h>

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "browser/control/kwWB.h"

namespace vz::test {

// A web server on 127.0.0.1 with an ephemeral port, serving small fixture pages from
// memory. With tls set it speaks HTTPS with a self-signed certificate.
class TestServer {
  public:
    struct Response {
        int status = 200;
        std::string contentType = "text/html; charset=utf-8";
        std::string body;
        std::vector<std::pair<std::string, std::string>> headers;
    };
    using Handler = std::function<Response(const std::string& path, SoupServerMessage* msg)>;

    explicit TestServer(bool tls = false);
    ~TestServer();

    void Page(const std::string& path, const std::string& html);
    void Serve(const std::string& path, Response response);
    void Redirect(const std::string& path, const std::string& to, int status = 302);
    void Handle(const std::string& path, Handler handler);

    // "http://127.0.0.1:PORT" + path (or https).
    std::string Url(const std::string& path) const;
    int Port() const { return port_; }
    // Paths requested so far, in order.
    const std::vector<std::string>& Requests() const { return requests_; }

  private:
    static void OnRequest(SoupServer*, SoupServerMessage* msg, const char* path, GHashTable*,
                          gpointer self);
    SoupServer* server_ = nullptr;
    int port_ = 0;
    bool tls_ = false;
    std::map<std::string, Handler> handlers_;
    std::vector<std::string> requests_;
};

// Runs the main loop until done() is true; false when timeoutMs passed first.
bool WaitFor(const std::function<bool()>& done, int timeoutMs = 30000);
// Runs the main loop for a while.
void Pump(int ms);

// A shown top-level window holding a control, so views are realized and get key events.
class ControlWindow {
  public:
    ControlWindow(int width = 800, int height = 600);
    ~ControlWindow();
    kwWB& Control() { return *control_; }
    GtkWidget* Window() const { return window_; }

    // Adds a browser and waits for its first page (the start address) to finish.
    BrowserId AddBrowserAndWait();
    // Navigates and waits until DocumentComplete of the top level (or a failure).
    bool NavigateAndWait(BrowserId id, const std::string& url, int timeoutMs = 30000);

  private:
    GtkWidget* window_ = nullptr;
    std::unique_ptr<kwWB> control_;
};

// A folder with the engine's fixtures (certificate files).
std::string FixturePath(const std::string& name);

}  // namespace vz::test
