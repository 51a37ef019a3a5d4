#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace vz {

// Whether the engine composites pages on the graphics card. On a machine without one, GL
// runs in software (Mesa's llvmpipe), and compositing through it costs several times the
// processor time of drawing the pages without compositing at all.
enum class AccelerationSetting { Auto, Always, Never };

// The administrator's choice, as the hive value kAccelerationValue holds it: "always" or
// "1", "never" or "0"; anything else, and a missing value, is Auto. Case and surrounding
// blanks do not matter.
AccelerationSetting ParseAccelerationSetting(const std::string& text);
inline constexpr const char* kAccelerationValue = "HARDWARE_ACCELERATION";

// One DRI render node (/dev/dri/renderD*), as sysfs describes it.
struct RenderNode {
    // The kernel driver ("i915", "amdgpu", "virtio_gpu", "vgem"...); empty when unreadable.
    std::string driver;
    // For a virtio GPU, the feature bits the device negotiated, lowest bit first, as the
    // virtio bus shows them ("1000..."); bit 0 is 3D (virgl) support.
    std::string virtioFeatures;
};

// What the machine tells about its graphics, gathered without creating a GL context.
struct GraphicsFacts {
    std::vector<RenderNode> renderNodes;
    // LIBGL_ALWAYS_SOFTWARE and GALLIUM_DRIVER as the session sets them (nullopt: unset).
    // Mesa renders in software when told so by either.
    std::optional<std::string> libglAlwaysSoftware;
    std::optional<std::string> galliumDriver;
};

// True when GL on this machine can only run in software: no render node a GL driver can
// use, or the session forces Mesa's software renderers.
bool RendersInSoftware(const GraphicsFacts& facts);

// Whether the engine is to use hardware acceleration: as the administrator forces it, or
// in Auto, exactly when the machine has a GPU to render with.
bool UseHardwareAcceleration(AccelerationSetting setting, const GraphicsFacts& facts);

// Reads the facts: the render nodes under root/dev/dri, their drivers from
// root/sys/class/drm/<node>/device/driver (a link named after the driver) and a virtio
// GPU's features from root/sys/class/drm/<node>/device/features, and the two environment
// variables. A root other than "/" is for tests.
GraphicsFacts ProbeGraphics(const std::filesystem::path& root = "/");

}  // namespace vz
