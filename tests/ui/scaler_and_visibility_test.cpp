// The interface's reference height by aspect ratio, the scaler component, the visibility components and
// the styled text.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "tests/ui/ui_fixture.h"
#include "ui/ui_root_scaler.h"
#include "ui/ui_text.h"
#include "ui/ui_visibility.h"

namespace gr::LumoUiFramework {
namespace {

using testing::UiTest;

// Three different heights, so each result shows which family was picked: 700 for shapes around
// 16:9, 800 for 16:10 and for the very wide, 900 for the rest.
constexpr UIReferenceHeights kHeights{700, 800, 900};

struct AspectCase {
    float aspect;
    int height;
};

class AspectTest : public ::testing::TestWithParam<AspectCase> {};

// The aspect is printed on failure, as the rows share this one line.
TEST_P(AspectTest, PicksTheFamilysHeight) {
    EXPECT_EQ(referenceHeightForAspect(GetParam().aspect, kHeights), GetParam().height) << GetParam().aspect;
}

INSTANTIATE_TEST_SUITE_P(Table, AspectTest,
                         ::testing::Values(AspectCase{1.6f, 800},  // exactly 16:10
                                           AspectCase{1280.0f / 800.0f, 800}, AspectCase{1.65f, 700},
                                           AspectCase{1.7f, 700}, AspectCase{16.0f / 9.0f, 700},
                                           AspectCase{1.99f, 700}, AspectCase{2.0f, 800},
                                           AspectCase{2.1f, 800}, AspectCase{2400.0f / 1080.0f, 800},
                                           AspectCase{1.5f, 900}, AspectCase{4.0f / 3.0f, 900},
                                           AspectCase{1.59f, 900}, AspectCase{0.5f, 900},
                                           AspectCase{std::numeric_limits<float>::quiet_NaN(), 900}));

// host must stay declared before scaler, because members are initialised in that order and scaler
// is added to host.
class ScalerTest : public UiTest {
protected:
    Node& host = pageLayer.createChild("Canvas");
    CanvasScaler& scaler = host.addComponent<CanvasScaler>();
};

TEST_F(ScalerTest, AppliesTheHeightOfTheCamerasShapeKeepingTheWidth) {
    // The component is added to an inactive node so that its camera and height can be set before
    // activation applies them.
    host.setActive(false);
    auto& root = host.addComponent<UIRootScaler>(env, scaler);
    root.uiCam = Vec2{1280, 800};
    root.tenXSixtenHeight = 810;
    host.setActive(true);
    EXPECT_EQ(scaler.referenceResolution, (Vec2{1280, 810}));
    EXPECT_TRUE(logged("cam.aspect : 1.6"));

    // 1280 by 800 is exactly 1.6 and took the changed height of 810; 1920 by 1080 takes 720. A new
    // camera size is applied here by calling Apply.
    root.uiCam = Vec2{1920, 1080};
    root.Apply();
    EXPECT_EQ(scaler.referenceResolution, (Vec2{1280, 720}));
    EXPECT_TRUE(logged("cam.aspect : 1.777778"));
}

// The host is already active, so the component runs before any camera could be set. It logs the
// problem and leaves the resolution as it was.
TEST_F(ScalerTest, WithoutACameraOnlyLogs) {
    host.addComponent<UIRootScaler>(env, scaler);
    EXPECT_TRUE(logged("Assign the UI Camera to uiCam field"));
    EXPECT_EQ(scaler.referenceResolution, (Vec2{1280, 720}));
}

// ---- Visibility

struct PlatformCase {
    const char* name;
    std::vector<PlatformSpecificVisibility::Entry> entries;
    bool visible;
};

// The entries for ANDROID are the ones that take effect in the table, so that is the platform the
// fixture runs on.
class PlatformVisibilityTest : public UiTest, public ::testing::WithParamInterface<PlatformCase> {};

TEST_P(PlatformVisibilityTest, FirstEntryOfTheRunningPlatformDecides) {
    Node& n = pageLayer.createChild("Element");
    // Starting inactive means that a visible result proves the component switched the node on,
    // rather than leaving it as it was.
    n.setActive(false);
    n.addComponent<PlatformSpecificVisibility>(GetParam().entries);
    EXPECT_EQ(n.isActive(), GetParam().visible);
}

using P = Platform;
// No entry for the running platform means visible. With two entries for it, true and then false,
// the first one counts and the node shows.
INSTANTIATE_TEST_SUITE_P(
    Table, PlatformVisibilityTest,
    ::testing::Values(PlatformCase{"NoEntryShows", {}, true},
                      PlatformCase{"OtherPlatformsOnlyShows", {{P::IOS, false}, {P::MAC, false}}, true},
                      PlatformCase{"HiddenOnThisPlatform", {{P::IOS, true}, {P::ANDROID, false}}, false},
                      PlatformCase{"FirstEntryWins", {{P::ANDROID, true}, {P::ANDROID, false}}, true}),
    [](const ::testing::TestParamInfo<PlatformCase>& row) { return std::string(row.param.name); });

// PLAYFAB and PHOTON elements follow their own flag, while FACEBOOK and IAP elements stay hidden
// even when it is true.
TEST_F(UiTest, ServiceVisibilityShowsOnlyTheBackendAndRoomServiceElements) {
    struct Row {
        Service service;
        bool visible;
        bool shown;
    };
    for (const Row& row : std::vector<Row>{{Service::PLAYFAB, true, true},
                                           {Service::PHOTON, true, true},
                                           {Service::PLAYFAB, false, false},
                                           {Service::FACEBOOK, true, false},
                                           {Service::IAP, true, false}}) {
        Node& n = pageLayer.createChild("Element");
        n.addComponent<ServiceSpecificVisibility>(ServiceSpecificVisibility::Entry{row.service, row.visible});
        EXPECT_EQ(n.isActive(), row.shown) << static_cast<int>(row.service) << " " << row.visible;
    }
}

// The component removes the rectangle but keeps the node's area touchable. Nothing in the test
// makes the blocker a raycast target, so the hit on it, and not on the node beneath, comes from
// the component.
TEST_F(UiTest, TransparentButtonTakesTouchesAndDrawsNothing) {
    Node& under = pageLayer.createChild("Under");
    under.setPosition({100, 100});
    under.setSize({50, 50});
    under.setRaycastTarget(true);
    Node& n = pageLayer.createChild("Blocker");
    n.setContent(RectangleContent{});
    n.setPosition({100, 100});
    n.setSize({200, 200});
    n.addComponent<UITransparentButton>();
    EXPECT_TRUE(std::holds_alternative<std::monostate>(n.content()));
    EXPECT_EQ(tree.hitTest({100, 100}), &n);
}

// ---- Styled text

TEST_F(UiTest, StyledTextTakesTheSkinsEntryAndShrinksOutsideEnglish) {
    // A single entry that sets colour, font, size and underline, so each can be checked on the
    // label, whose own content starts at the defaults.
    UITextStyle record;
    record.styles = {TextStyle{Color::rgb(0xFFCC00), "DejaVuSans-Bold", 36, FontStyles::Underline}};
    Node& n = pageLayer.createChild("Coins");
    n.setContent(TextContent{});
    auto& text = n.addComponent<UIText>(env, &record, true);
    const TextContent& label = *n.text();
    EXPECT_EQ(label.color, Color::rgb(0xFFCC00));
    EXPECT_EQ(label.font, "DejaVuSans-Bold");
    EXPECT_FLOAT_EQ(label.fontSize, 36);
    EXPECT_TRUE(label.underline);

    // An empty result means the language was loaded. The test then calls RefreshFonts, and the
    // size is 36 less the override, taken once from the style's own size.
    ASSERT_EQ(client->localization.setLanguage("de"), std::nullopt);
    text.RefreshFonts();
    EXPECT_FLOAT_EQ(n.text()->fontSize, 36 - UIText::LOCALIZATIONSCALEOVERRIDE);
}

}  // namespace
}  // namespace gr::LumoUiFramework
