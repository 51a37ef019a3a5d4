#pragma once

#include <string>
#include <vector>

namespace vz {

// A short suffix for an HTTP status code, appended to the download handlers' server-error
// message ("... CODE: 404 - Not Found"). Every text starts with " - " because the caller
// writes the number itself; a code without an entry gives " - N/A".
std::string HttpStatusText(long code);

// A full sentence for an HTTP status code, a URL-moniker result code (an HRESULT such as
// 0x800C0002) or a WinINet error code (12001 ...), shown when a page has a security or
// connection problem. A code without an entry gives "Unknown status code".
//
// The code is compared as a signed 32-bit value: it is converted as by
// static_cast<std::int32_t>, so only its low 32 bits count. Callers receive HRESULTs both
// as negative 32-bit numbers and as their unsigned spelling (0x800C0002 held in a 64-bit
// long); both forms find the same sentence, and because the moniker codes are negative as
// signed values they can never collide with the positive HTTP and WinINet codes.
std::string StatusCodeText(long code);

// The 78 WinINet error codes that StatusCodeText knows, in ascending order, so that callers
// handling HTTPS problems can tell a WinINet error from other codes and iterate over them.
const std::vector<long>& WinInetCodes();

}  // namespace vz
