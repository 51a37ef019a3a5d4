#include "tools/AboutTexts.h"

#include <fstream>
#include <iterator>
#include <sstream>
#include <system_error>
#include <vector>

#include "core/TextCodec.h"

namespace vz {

std::string AboutCaption(const std::string& title) {
    return "About " + title;
}

std::string AboutVersionText(const std::string& version) {
    std::vector<long> parts;
    std::stringstream in(version);
    std::string part;
    while (std::getline(in, part, '.') && parts.size() < 3) {
        long number = 0;
        try {
            number = std::stol(part);
        } catch (...) {
            number = 0;
        }
        parts.push_back(number);
    }
    while (parts.size() < 3) {
        parts.push_back(0);
    }
    return "Version " + std::to_string(parts[0]) + "." + std::to_string(parts[1]) + "." +
           std::to_string(parts[2]);
}

std::string AboutDescription() {
    return "An Internet kiosk browser for public places. https://vavivizodure.example/";
}

std::string ReadCredits(const std::filesystem::path& appFolder) {
    const std::filesystem::path file = appFolder / "credits.txt";
    std::error_code ec;
    const auto status = std::filesystem::status(file, ec);
    // Only a plain file is read: a pipe or a device under that name would never end.
    if (std::filesystem::exists(status) && !std::filesystem::is_regular_file(status)) {
        return {};
    }
    std::ifstream in(file, std::ios::binary);
    if (!in) {
        // Made empty, as opening a missing file for binary access always did; a read-only
        // folder simply keeps none.
        std::ofstream create(file, std::ios::binary | std::ios::app);
        return {};
    }
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    return DecodeSystemText(bytes);
}

}  // namespace vz
