/*
 * Turns numeric status codes into display texts by looking them up in four constant tables of code
 * and text pairs, one for HTTP suffixes and three for full sentences. Each table is checked at
 * compile time to be strictly ascending, which the halving search in Find depends on.
 * HttpStatusText searches only the suffix table, and only after checking that the code fits in 32
 * bits. StatusCodeText instead keeps just the low 32 bits and tries the HTTP, URL-moniker and
 * WinINet sentence tables in turn, returning the first hit. WinInetCodes copies the WinINet
 * table's codes into a vector that is built once, on the first call.
 */
#include "downloads/StatusTexts.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <string_view>

namespace vz {
namespace {

// The texts are constant tables sorted by code and searched by halving, so nothing is built
// at start-up and a lookup costs a handful of comparisons.
struct CodeText {
    // Held signed, so a moniker entry holds its HRESULT reinterpreted as negative: 0x800C0002 is
    // stored as -2146697214, and every table is sorted by this signed value.
    std::int32_t code;
    // The text points at a string literal with static storage, so Find can hand out a pointer to
    // it that stays valid for the whole run.
    std::string_view text;
};

// HRESULTs are written in their usual unsigned spelling and stored as the signed 32-bit
// value the lookup compares against.
constexpr std::int32_t Hr(std::uint32_t value) {
    // A value above 0x7FFFFFFF wraps modulo 2^32 (as C++20 defines the conversion): 0x800C0002,
    // which is 2148270082, becomes 2148270082 - 4294967296 = -2146697214.
    return static_cast<std::int32_t>(value);
}

// Templated on the size so that one constexpr check serves all four tables, whatever their
// lengths.
template <std::size_t N>
constexpr bool IsStrictlyAscending(const std::array<CodeText, N>& table) {
    // Strict order also rules out a code listed twice, which the search would hide.
    for (std::size_t i = 1; i < N; ++i) {
        // Comparing each neighbour pair is enough, because strict order between every adjacent
        // pair makes the whole table strictly ascending; a table with zero or one entry passes.
        if (table[i - 1].code >= table[i].code) {
            return false;
        }
    }
    return true;
}

// Returns a pointer rather than a copy so that a missing code can be reported as nullptr; the
// table must be sorted ascending by code, as the static_asserts below enforce.
template <std::size_t N>
const std::string_view* Find(const std::array<CodeText, N>& table, std::int32_t code) {
    // lower_bound halves the table and returns the first entry whose code is not less than the one
    // sought; searching kHttpSentences for 306, for example, lands on the 307 entry.
    const auto it = std::lower_bound(
        table.begin(), table.end(), code,
        [](const CodeText& entry, std::int32_t value) { return entry.code < value; });
    // lower_bound gives a position, not a match. Both the past-the-end case (600 in an HTTP table)
    // and a gap (306 landing on 307) are caught by this equality test.
    if (it == table.end() || it->code != code) {
        return nullptr;
    }
    // This is the address of the table's own string_view, not of a temporary.
    return &it->text;
}

// The element count in the type must match the entries. Surplus initialisers fail to compile, and
// missing ones would leave value-initialised entries with code 0 at the end, which the ascending
// check rejects. This table has no 307 entry, so HttpStatusText(307) gives " - N/A", while
// StatusCodeText(307) finds a sentence.
constexpr std::array<CodeText, 37> kHttpSuffixes{{
    {100, " - Continue"},
    {101, " - Switching Protocols"},
    {200, " - OK"},
    {201, " - Created"},
    {202, " - Accepted"},
    {203, " - Non-Authoritative Information"},
    {204, " - No Content"},
    {205, " - Reset Content"},
    {206, " - Partial Content"},
    {300, " - Request Ambigious"},
    {301, " - Moved Permanently"},
    {302, " - Redirec"},
    {303, " - See Other"},
    {304, " - Not Modified"},
    {305, " - Use Proxy"},
    {400, " - Bad Request/Invalid syntax"},
    {401, " - Unauthorized-Denied"},
    {402, " - Payment Required"},
    {403, " - Forbidden"},
    {404, " - Not Found"},
    {405, " - Method Not Allowed"},
    {406, " - Not Acceptable"},
    {407, " - Proxy Authentication Required"},
    {408, " - Request Time_Out"},
    {409, " - Conflict"},
    {410, " - Gone"},
    {411, " - Length Required"},
    {412, " - Precondition Failed"},
    {413, " - Request Entity Too Large"},
    {414, " - Request-URL Too Large"},
    {415, " - Unsupported Media Type"},
    {500, " - Server error"},
    {501, " - Not Supported"},
    {502, " - Bad Gateway"},
    {503, " - Service Unavailable"},
    {504, " - Gateway Time-Out"},
    {505, " - Version Not Supported"},
}};
// static_assert forces the check to run during compilation, so an entry inserted out of order
// stops the build instead of quietly becoming unfindable.
static_assert(IsStrictlyAscending(kHttpSuffixes));

// The trailing blanks of 204, 205 and 307 belong to the texts.
constexpr std::array<CodeText, 38> kHttpSentences{{
    {100, "The request can be continued."},
    {101, "The server has switched protocols in an upgrade header."},
    {200, "The request completed successfully."},
    {201, "The request has been fulfilled and resulted in the creation of a new resource."},
    {202,
     "The request has been accepted for processing, but the processing has not been "
     "completed."},
    {203,
     "The returned meta information in the entity-header is not the definitive set available "
     "from the origin server."},
    {204, "The server has fulfilled the request, but there is no new information to send back. "},
    {205,
     "The request has been completed, and the client program should reset the document view "
     "that caused the request to be sent to allow the user to easily initiate another input "
     "action. "},
    {206, "The server has fulfilled the partial GET request for the resource."},
    {300, "The server couldn't decide what to return."},
    {301,
     "The requested resource has been assigned to a new permanent URI (Uniform Resource "
     "Identifier), and any future references to this resource should be done using one of the "
     "returned URIs."},
    {302,
     "The requested resource resides temporarily under a different URI (Uniform Resource "
     "Identifier)."},
    {303,
     "The response to the request can be found under a different URI (Uniform Resource "
     "Identifier) and should be retrieved using a GET HTTP verb on that resource."},
    {304, "The requested resource has not been modified."},
    {305, "The requested resource must be accessed through the proxy given by the location field."},
    {307, "The redirected request keeps the same HTTP verb. HTTP/1.1 behavior. "},
    {400, "Invalid syntax"},
    {401, "Access denied."},
    {402, "Payment required."},
    {403, "Request forbidden."},
    {404, "Object not found."},
    {405, "Method is not allowed."},
    {406, "No response acceptable to client found."},
    {407, "Proxy authentication required."},
    {408, "Server timed out waiting for request."},
    {409, "User should resubmit with more info."},
    {410, "Resource is no longer available."},
    {411, "Server refused to accept request without a length."},
    {412, "Precondition given in request failed."},
    {413, "Request entity was too large."},
    {414, "Request Uniform Resource Identifier (URI) too long."},
    {415, "Unsupported media type."},
    {500, "Internal server error."},
    {501, "Server does not support the functionality required to fulfill the request."},
    {502, "Error response received from gateway."},
    {503, "Temporarily overloaded."},
    {504, "Timed out waiting for gateway."},
    {505, "HTTP version not supported."},
}};
// 38 entries: the 37 codes of the suffix table plus 307.
static_assert(IsStrictlyAscending(kHttpSentences));

// URL-moniker results. As signed values 0x800C0002 < ... < 0x800C0300, so the unsigned
// order is also the signed order.
constexpr std::array<CodeText, 22> kMonikerSentences{{
    {Hr(0x800C0002), "URL string is not valid."},
    {Hr(0x800C0003), "No session found."},
    {Hr(0x800C0004), "Unable to connect to server."},
    {Hr(0x800C0005), "Requested resource is not found."},
    {Hr(0x800C0006), "Requested object is not found."},
    {Hr(0x800C0007), "Requested data is not available."},
    {Hr(0x800C0008), "Failure occurred during download."},
    {Hr(0x800C0009), "Requested navigation requires authentication."},
    {Hr(0x800C000A), "Required media not available or valid."},
    {Hr(0x800C000B), "Connection timed out."},
    {Hr(0x800C000C), "Request is invalid."},
    {Hr(0x800C000D), "Protocol is not recognized."},
    {Hr(0x800C000E), "Navigation request has encountered a security issue."},
    {Hr(0x800C000F), "Unable to load data from the server."},
    {Hr(0x800C0010), "Unable to create an instance of the object."},
    {Hr(0x800C0014), "Attempt to redirect the navigation failed."},
    {Hr(0x800C0015), "Navigation redirected to a directory."},
    {Hr(0x800C0016), "Unable to lock request with the server."},
    {Hr(0x800C0017), "Reissue request with extended binding."},
    {Hr(0x800C0100), "Permission to download is declined."},
    {Hr(0x800C0200), "Result is dispatched."},
    {Hr(0x800C0300), "Cannot replace a protected System File Protection (SFP) file."},
}};
// Since Hr has already turned each code negative, this also confirms the signed ordering claimed
// above the table.
static_assert(IsStrictlyAscending(kMonikerSentences));

// WinINet errors: the INTERNET_* group from 12001, the FTP group from 12110 and the HTTP
// group from 12150. Codes WinINet leaves unused (12006, 12035, 12051, 12054 ...) have no
// entry on purpose.
constexpr std::array<CodeText, 78> kWinInetSentences{{
    {12001, "No more handles could be generated at this time."},
    {12002, "The request has timed out."},
    {12003,
     "An extended error was returned from the server. This is typically a string or buffer "
     "containing a verbose error message. Call InternetGetLastResponseInfo to retrieve the "
     "error text."},
    {12004, "An internal error has occurred."},
    {12005, "The URL is invalid."},
    {12007, "The server name could not be resolved."},
    {12008, "The requested protocol could not be located."},
    {12009,
     "A request to InternetQueryOption or InternetSetOption specified an invalid option "
     "value."},
    {12010,
     "The length of an option supplied to InternetQueryOption or InternetSetOption is "
     "incorrect for the type of option specified."},
    {12011, "The request option cannot be set, only queried."},
    {12012, "The Win32 Internet function support is being shut down or unloaded."},
    {12013,
     "The request to connect and log on to an FTP server could not be completed because the "
     "supplied user name is incorrect."},
    {12014,
     "The request to connect and log on to an FTP server could not be completed because the "
     "supplied password is incorrect."},
    {12015, "The request to connect to and log on to an FTP server failed."},
    {12016, "The requested operation is invalid."},
    {12017,
     "The operation was canceled, usually because the handle on which the request was "
     "operating was closed before the operation completed."},
    {12018, "The type of handle supplied is incorrect for this operation."},
    {12019,
     "The requested operation cannot be carried out because the handle supplied is not in the "
     "correct state."},
    {12020, "The request cannot be made via a proxy."},
    {12021, "A required registry value could not be located."},
    {12022,
     "A required registry value was located but is an incorrect type or has an invalid "
     "value."},
    {12023, "Direct network access cannot be made at this time."},
    {12024, "An asynchronous request could not be made because a zero context value was supplied."},
    {12025,
     "An asynchronous request could not be made because a callback function has not been "
     "set."},
    {12026,
     "The required operation could not be completed because one or more requests are "
     "pending."},
    {12027, "The format of the request is invalid."},
    {12028, "The requested item could not be located."},
    {12029, "The attempt to connect to the server failed."},
    {12030, "The connection with the server has been terminated."},
    {12031, "The connection with the server has been reset."},
    {12032, "Calls for the Win32 Internet function to redo the request."},
    {12033, "The request to the proxy was invalid."},
    {12034, "A user interface or other blocking operation has been requested."},
    {12036, "The request failed because the handle already exists."},
    {12037,
     "SSL certificate date that was received from the server is bad. The certificate is "
     "expired."},
    {12038,
     "SSL certificate common name (host name field) is incorrect - for example, if you "
     "entered www.server.com and the common name on the certificate says "
     "www.different.com."},
    {12039, "The application is moving from a non-SSL to an SSL connection because of a redirect."},
    {12040,
     "The application is moving from an SSL to an non-SSL connection because of a redirect."},
    {12041,
     "The content is not entirely secure. Some of the content being viewed may have come from "
     "unsecured servers."},
    {12042,
     "The application is posting and attempting to change multiple lines of text on a server "
     "that is not secure."},
    {12043, "The application is posting data to a server that is not secure."},
    {12044, "The server is requesting client authentication."},
    {12045,
     "The function is unfamiliar with the Certificate Authority that generated the server's "
     "certificate."},
    {12046, "Client authorization is not set up on this computer."},
    {12047, "The application could not start an asynchronous thread."},
    {12048,
     "The function could not handle the redirection, because the scheme changed (for example, "
     "HTTP to FTP)."},
    {12049, "Another thread has a password dialog box in progress."},
    {12050, "The dialog box should be retried."},
    {12052,
     "The data being submitted to an SSL connection is being redirected to a non-SSL "
     "connection."},
    {12053,
     "The request requires a CD-ROM to be inserted in the CD-ROM drive to locate the resource "
     "requested."},
    // Certificate errors, missing revocation information and a failed revocation check are
    // all presented to the user as one problem with the certificate.
    {12055, "The SSL certificate contains errors."},
    {12056, "The SSL certificate contains errors."},
    {12057, "The SSL certificate contains errors."},
    {12110,
     "The requested operation cannot be made on the FTP session handle because an operation "
     "is already in progress."},
    {12111, "The FTP operation was not completed because the session was aborted."},
    {12112, "Passive mode is not available on the server."},
    {12150, "The requested header could not be located."},
    {12151, "The server did not return any headers."},
    {12152, "The server response could not be parsed."},
    {12153, "The supplied header is invalid."},
    {12154, "The request made to HttpQueryInfo is invalid."},
    {12155, "The header could not be added because it already exists."},
    {12156,
     "The redirection failed because either the scheme changed (for example, HTTP to FTP) or "
     "all attempts made to redirect failed (default is five attempts)."},
    {12157, "The application experienced an internal error loading the SSL libraries."},
    {12158, "The function was unable to cache the file."},
    {12159, "The required protocol stack is not loaded and the application cannot start WinSock."},
    {12160, "The HTTP request was not redirected."},
    {12161, "The HTTP cookie requires confirmation."},
    {12162, "The HTTP cookie was declined by the server."},
    {12163, "The Internet connection has been lost."},
    {12164, "The Web site or server indicated is unreachable."},
    {12165, "The designated proxy server cannot be reached."},
    {12166, "There was an error in the automatic proxy configuration script."},
    {12167,
     "The automatic proxy configuration script could not be downloaded. The "
     "INTERNET_FLAG_MUST_CACHE_REQUEST flag was set."},
    {12168, "The redirection requires user confirmation."},
    {12169, "SSL certificate is invalid."},
    {12170, "SSL certificate was revoked."},
    {12171, "The function failed due to a security check."},
}};
// Gaps are allowed, because only adjacent entries are compared: 12005 followed by 12007 passes.
static_assert(IsStrictlyAscending(kWinInetSentences));

}  // namespace

// HttpStatusText(404) returns " - Not Found". With a 64-bit long, 4294967496 (2^32 + 200) fails
// the range test and gives " - N/A", where a plain cast would have turned it into 200 and " - OK".
std::string HttpStatusText(long code) {
    // The short table is consulted with the full value: a number outside the 32-bit range is
    // never an HTTP status and must not wrap onto one.
    if (code >= INT32_MIN && code <= INT32_MAX) {
        // The cast is exact here, because the range test has just passed.
        if (const auto* text = Find(kHttpSuffixes, static_cast<std::int32_t>(code))) {
            // Copies the table's view into a new string that the caller owns.
            return std::string(*text);
        }
    }
    // Also returned for standard codes the suffix table does not list, such as 307.
    return " - N/A";
}

// A long holding 2148270082 (0x800C0002 zero-extended) and one holding -2146697214 (sign-extended)
// both cast to -2146697214, so both give the first moniker sentence. The same cast also maps 2^32
// + 404 onto 404.
std::string StatusCodeText(long code) {
    // Only the low 32 bits count (see the header): HRESULTs arrive both sign-extended and
    // zero-extended, and both must find the same sentence.
    const auto value = static_cast<std::int32_t>(code);
    // The three groups never overlap (moniker codes are negative, HTTP codes lie below 1000,
    // WinINet codes from 12001), so the first table that knows the code has its sentence.
    for (const auto* text : {Find(kHttpSentences, value), Find(kMonikerSentences, value),
                             Find(kWinInetSentences, value)}) {
        // All three lookups are made before the loop starts, because they build its initializer
        // list; the list's order would decide which sentence wins if a code ever appeared in two
        // tables.
        if (text != nullptr) {
            // Copies the found sentence, including any trailing blank it carries.
            return std::string(*text);
        }
    }
    // Also given for codes that fall in a table's range but in a gap, such as 12006 or 306.
    return "Unknown status code";
}

// The vector lives until the program exits, so callers may keep the returned reference.
const std::vector<long>& WinInetCodes() {
    // The lambda is invoked immediately, and the function-local static initialises once, on the
    // first call; C++11 makes that initialisation thread-safe.
    static const std::vector<long> codes = [] {
        std::vector<long> result;
        // Reserves the exact table size (78), so the loop never reallocates.
        result.reserve(kWinInetSentences.size());
        for (const auto& entry : kWinInetSentences) {
            // Widens each int32 code to long without changing its value, keeping the table's
            // ascending order.
            result.push_back(entry.code);
        }
        return result;
    }();
    // Every later call returns this same vector without rebuilding it.
    return codes;
}

}  // namespace vz
