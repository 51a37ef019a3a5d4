#include "core/GraphicsAcceleration.h"

#include <glib.h>

#include <algorithm>
#include <fstream>
#include <system_error>

namespace vz {

namespace {

std::string Lowered(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(g_ascii_tolower(c)); });
    return text;
}

std::string Trimmed(const std::string& text) {
    const auto first = text.find_first_not_of(" \t\r\n");
    if (first == std::string::npos) {
        return {};
    }
    const auto last = text.find_last_not_of(" \t\r\n");
    return text.substr(first, last - first + 1);
}

// Mesa reads LIBGL_ALWAYS_SOFTWARE as a boolean: "0", "false", "n" and "no" (and an empty
// value) leave hardware rendering on, anything else forces software.
bool MesaTrue(const std::string& value) {
    const std::string v = Lowered(Trimmed(value));
    return !(v.empty() || v == "0" || v == "false" || v == "n" || v == "no");
}

// Whether GL can run on the card behind a render node.
bool NodeRendersOnGpu(const RenderNode& node) {
    const std::string driver = Lowered(node.driver);
    // The virtual GEM and KMS drivers hand out buffers only: Mesa has no GL driver for
    // them and draws with llvmpipe.
    if (driver == "vgem" || driver == "vkms") {
        return false;
    }
    // A virtual machine's virtio GPU renders on the host's card only when the host offers
    // 3D (virgl, feature bit 0); a plain virtio display leaves Mesa with llvmpipe.
    if (driver == "virtio_gpu" || driver == "virtio-gpu") {
        return !node.virtioFeatures.empty() && node.virtioFeatures[0] == '1';
    }
    // Every other driver that registers a render node does so because it renders. An
    // unreadable driver name counts as one too: the node is there, and turning compositing
    // off without cause would cost more on a real card than keeping it costs in software.
    return true;
}

}  // namespace

AccelerationSetting ParseAccelerationSetting(const std::string& text) {
    const std::string v = Lowered(Trimmed(text));
    if (v == "always" || v == "1") {
        return AccelerationSetting::Always;
    }
    if (v == "never" || v == "0") {
        return AccelerationSetting::Never;
    }
    return AccelerationSetting::Auto;
}

bool RendersInSoftware(const GraphicsFacts& facts) {
    if (facts.libglAlwaysSoftware && MesaTrue(*facts.libglAlwaysSoftware)) {
        return true;
    }
    if (facts.galliumDriver) {
        const std::string driver = Lowered(Trimmed(*facts.galliumDriver));
        if (driver == "llvmpipe" || driver == "softpipe") {
            return true;
        }
    }
    return std::none_of(facts.renderNodes.begin(), facts.renderNodes.end(), NodeRendersOnGpu);
}

bool UseHardwareAcceleration(AccelerationSetting setting, const GraphicsFacts& facts) {
    switch (setting) {
        case AccelerationSetting::Always:
            return true;
        case AccelerationSetting::Never:
            return false;
        case AccelerationSetting::Auto:
            break;
    }
    return !RendersInSoftware(facts);
}

GraphicsFacts ProbeGraphics(const std::filesystem::path& root) {
    namespace fs = std::filesystem;
    GraphicsFacts facts;
    std::error_code ec;
    for (fs::directory_iterator it(root / "dev" / "dri", ec), end; !ec && it != end;
         it.increment(ec)) {
        const std::string name = it->path().filename().string();
        if (name.rfind("renderD", 0) != 0) {
            continue;
        }
        const fs::path device = root / "sys" / "class" / "drm" / name / "device";
        RenderNode node;
        std::error_code linkError;
        const fs::path driver = fs::read_symlink(device / "driver", linkError);
        if (!linkError) {
            node.driver = driver.filename().string();
        }
        std::ifstream features(device / "features");
        std::getline(features, node.virtioFeatures);
        facts.renderNodes.push_back(std::move(node));
    }
    if (const char* value = g_getenv("LIBGL_ALWAYS_SOFTWARE")) {
        facts.libglAlwaysSoftware = value;
    }
    if (const char* value = g_getenv("GALLIUM_DRIVER")) {
        facts.galliumDriver = value;
    }
    return facts;
}

}  // namespace vz
