#pragma once

#include <string>

namespace vz {

// An address taken apart the way the navigation check, the popup policy and the download
// manager ask for it.
struct ParsedAddress {
    bool valid = false;
    std::string scheme;     // lower case, without ':'
    std::string host;       // empty for addresses without one (about:, javascript:)
    std::string fileName;   // last segment of the decoded path
    std::string extension;  // from the last '.' of the file name, dot included; "" when none
};

ParsedAddress ParseAddress(const std::string& address);

// The form of an address to show a person: percent escapes of the path decoded where they
// form valid text, and international host names in their own letters.
std::string DisplayAddress(const std::string& address);

// What a visitor typed, made into an address: text without a scheme gets "http://"
// ("example.com", "localhost:8080/x"); leading and trailing blanks are removed.
std::string FixUpTypedAddress(const std::string& typed);

}  // namespace vz
