/*
 * Tests the choice of hardware acceleration in three steps: reading the setting word, deciding
 * from probed facts whether rendering would fall back to software, and probing a fake device tree
 * laid out under a temporary root. The Always and Never settings override the probe, and Auto
 * follows it.
 */
#include "core/GraphicsAcceleration.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "TempDir.h"

namespace vz {
namespace {

namespace fs = std::filesystem;

// Words are trimmed and compared without regard to case, and "1" and "0" stand for always and
// never. Anything else falls back to Auto, including "yes", "2" and a right word followed by more
// text.
TEST(GraphicsAccelerationTest, TheSettingReadsItsWordsAndFallsBackToAuto) {
    const struct {
        const char* text;
        AccelerationSetting expected;
    } cases[] = {
        {"", AccelerationSetting::Auto},         {"auto", AccelerationSetting::Auto},
        {"always", AccelerationSetting::Always}, {" ALWAYS\t", AccelerationSetting::Always},
        {"1", AccelerationSetting::Always},      {"never", AccelerationSetting::Never},
        {"Never", AccelerationSetting::Never},   {"0", AccelerationSetting::Never},
        {"yes", AccelerationSetting::Auto},      {"never please", AccelerationSetting::Auto},
        {"2", AccelerationSetting::Auto},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ParseAccelerationSetting(c.text), c.expected) << "'" << c.text << "'";
    }
}

// Facts holding only the given render nodes, with every other field left at its default.
GraphicsFacts Nodes(std::vector<RenderNode> nodes) {
    GraphicsFacts facts;
    facts.renderNodes = std::move(nodes);
    return facts;
}

TEST(GraphicsAccelerationTest, AutoAcceleratesExactlyWhenAGpuCanRender) {
    GraphicsFacts forcedSoftware = Nodes({{"i915", ""}});
    forcedSoftware.libglAlwaysSoftware = "1";
    GraphicsFacts forcedOff = Nodes({{"i915", ""}});
    forcedOff.libglAlwaysSoftware = "false";
    GraphicsFacts llvmpipe = Nodes({{"amdgpu", ""}});
    llvmpipe.galliumDriver = "llvmpipe";
    GraphicsFacts softpipe = Nodes({{"amdgpu", ""}});
    softpipe.galliumDriver = "SOFTPIPE";
    GraphicsFacts hardwareGallium = Nodes({{"amdgpu", ""}});
    hardwareGallium.galliumDriver = "radeonsi";
    // vgem or vkms alone means software, and any other driver means hardware, even one that cannot
    // be read. A virtio_gpu node counts as hardware with "1001000000" but not with "0001000000" or
    // an unreadable value; those two strings differ only in their first character.
    // LIBGL_ALWAYS_SOFTWARE forces software only for "1". A GALLIUM_DRIVER of llvmpipe or softpipe
    // forces software in either letter case.
    const struct {
        const char* name;
        GraphicsFacts facts;
        bool software;
    } cases[] = {
        {"no render node", Nodes({}), true},
        {"an Intel card", Nodes({{"i915", ""}}), false},
        {"a card whose driver cannot be read", Nodes({{"", ""}}), false},
        {"virtual GEM only", Nodes({{"vgem", ""}}), true},
        {"virtual KMS only", Nodes({{"vkms", ""}}), true},
        {"virtio with virgl", Nodes({{"virtio_gpu", "1001000000"}}), false},
        {"virtio without virgl", Nodes({{"virtio_gpu", "0001000000"}}), true},
        {"virtio with unreadable features", Nodes({{"virtio_gpu", ""}}), true},
        {"virtual GEM beside a real card", Nodes({{"vgem", ""}, {"nouveau", ""}}), false},
        {"LIBGL_ALWAYS_SOFTWARE=1", forcedSoftware, true},
        {"LIBGL_ALWAYS_SOFTWARE=false", forcedOff, false},
        {"GALLIUM_DRIVER=llvmpipe", llvmpipe, true},
        {"GALLIUM_DRIVER=SOFTPIPE", softpipe, true},
        {"GALLIUM_DRIVER=radeonsi", hardwareGallium, false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(RendersInSoftware(c.facts), c.software) << c.name;
        // With Auto, the answer is exactly the opposite of RendersInSoftware.
        EXPECT_EQ(UseHardwareAcceleration(AccelerationSetting::Auto, c.facts), !c.software)
            << c.name;
        // The administrator's choice wins either way.
        EXPECT_TRUE(UseHardwareAcceleration(AccelerationSetting::Always, c.facts)) << c.name;
        EXPECT_FALSE(UseHardwareAcceleration(AccelerationSetting::Never, c.facts)) << c.name;
    }
}

// A machine's /dev/dri and /sys/class/drm as the kernel lays them out: the driver is a
// link whose last part names it.
class GraphicsProbeTest : public ::testing::Test {
  protected:
    // Makes an empty device file and a relative driver link whose target is never created, so the
    // probe must read the link's name rather than follow it. An empty driver leaves out the link,
    // and empty features leave out the file.
    void AddNode(const std::string& name, const std::string& driver,
                 const std::string& features = "") {
        fs::create_directories(root_ / "dev" / "dri");
        std::ofstream(root_ / "dev" / "dri" / name).put('\0');
        const fs::path device = root_ / "sys" / "class" / "drm" / name / "device";
        fs::create_directories(device);
        if (!driver.empty()) {
            fs::create_directory_symlink("../../../../bus/pci/drivers/" + driver,
                                         device / "driver");
        }
        if (!features.empty()) {
            // The features are written with a trailing newline, yet the probe is expected to
            // return them without it.
            std::ofstream(device / "features") << features << "\n";
        }
    }
    test::TempDir root_;
};

TEST_F(GraphicsProbeTest, ReadsEachRenderNodeAndItsDriver) {
    AddNode("renderD128", "vgem");
    AddNode("renderD129", "virtio_gpu", "1100000000");
    AddNode("renderD130", "");
    AddNode("card0", "i915");  // a display node, not a render node
    GraphicsFacts facts = ProbeGraphics(root_.Path());
    ASSERT_EQ(facts.renderNodes.size(), 3u);
    // Sorted by driver because directory order is not defined.
    std::sort(facts.renderNodes.begin(), facts.renderNodes.end(),
              [](const RenderNode& a, const RenderNode& b) { return a.driver < b.driver; });
    EXPECT_EQ(facts.renderNodes[0].driver, "");
    EXPECT_EQ(facts.renderNodes[1].driver, "vgem");
    EXPECT_EQ(facts.renderNodes[2].driver, "virtio_gpu");
    EXPECT_EQ(facts.renderNodes[2].virtioFeatures, "1100000000");
    // The vgem node has no features file, so its features read as empty.
    EXPECT_EQ(facts.renderNodes[1].virtioFeatures, "");
}

TEST_F(GraphicsProbeTest, AMachineWithoutDriFolderHasNoRenderNode) {
    EXPECT_TRUE(ProbeGraphics(root_.Path()).renderNodes.empty());
    // Neither a root without a dri folder nor a root that does not exist is an error; both simply
    // yield no render nodes.
    EXPECT_TRUE(ProbeGraphics(root_ / "missing").renderNodes.empty());
}

}  // namespace
}  // namespace vz
