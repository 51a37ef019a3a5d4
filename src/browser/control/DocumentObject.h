#pragma once

#include <string>
#include <vector>

namespace vz {

// A document of a page, read from the engine in one go. Field names follow the DOM
// properties the windows read ("Title", "domain", "URLUnencoded", …).
struct DocumentObject {
    struct Link {
        std::string href;
        std::string text;
    };
    struct Image {
        std::string src;  // images report their address as href too
        std::string alt;
    };
    struct Script {
        std::string src;
        std::string text;
    };
    struct Frame {
        std::string src;
        std::string name;
    };
    struct Embed {
        std::string src;
        std::string width;
        std::string height;
    };
    struct Form {
        std::string name;
        std::string action;
        std::string method;
    };

    std::string title;         // Title
    std::string domain;        // domain
    std::string urlUnencoded;  // URLUnencoded: the address, percent escapes decoded
    std::string url;           // URL
    std::string protocol;      // Protocol: the scheme's display name, "HyperText Transfer Protocol"
    std::string cookie;        // cookie (HttpOnly cookies are not visible to pages)
    std::string referrer;      // referrer
    std::string lastModified;  // lastModified
    std::string innerHTML;     // documentElement.innerHTML
    std::string outerText;     // documentElement.outerText
    std::vector<Link> links;
    std::vector<Image> images;
    std::vector<Script> scripts;
    std::vector<Embed> embeds;
    std::vector<Form> forms;
    std::vector<Frame> iframes;  // getElementsByTagName("IFRAME")
    bool isFrameset = false;
};

}  // namespace vz
