/*
 * Pins the easing curves to known values and checks the rules they share. Curves are reached
 * through applyEase, which picks the formula from an Ease value, except for one direct call to
 * easeOutBack. The tests are independent and keep no state, so they can run in any order.
 */
#include "platform/easing.h"

#include <gtest/gtest.h>

#include <array>

namespace gr {
namespace {

// This list is kept by hand: a curve left out is skipped by the endpoint and name tests without
// any failure.
constexpr std::array kAll{Ease::Linear,  Ease::InCirc,   Ease::OutCirc, Ease::InOutCirc,
                          Ease::InCubic, Ease::OutCubic, Ease::OutBack, Ease::InOutBack};

TEST(Easing, ValuesAtChosenPoints) {
    struct Case {
        Ease ease;
        double t, expected;
    };
    // Worked out by hand from the closed forms, overshoot 1.70158 (x 1.525 for the in-out back curve).
    const Case cases[] = {
        {Ease::Linear, 0.3, 0.3},
        {Ease::InCirc, 0.25, 0.031754163448},
        {Ease::InCirc, 0.5, 0.133974596216},
        {Ease::OutCirc, 0.25, 0.661437827766},
        {Ease::OutCirc, 0.75, 0.968245836552},
        {Ease::InOutCirc, 0.25, 0.066987298108},
        {Ease::InOutCirc, 0.5, 0.5},
        {Ease::InOutCirc, 0.75, 0.933012701892},
        {Ease::InCubic, 0.5, 0.125},
        {Ease::InCubic, 0.75, 0.421875},
        {Ease::OutCubic, 0.25, 0.578125},
        {Ease::OutCubic, 0.5, 0.875},
        {Ease::OutBack, 0.25, 0.8174096875},
        {Ease::OutBack, 0.5, 1.0876975},
        {Ease::OutBack, 0.75, 1.0641365625},
        {Ease::InOutBack, 0.25, -0.09968184375},
        {Ease::InOutBack, 0.5, 0.5},
        {Ease::InOutBack, 0.75, 1.09968184375},
    };
    // As an example, OutBack at 0.5 is 1 + 2.70158 * (-0.5)^3 + 1.70158 * (-0.5)^2 = 1 - 0.3376975
    // + 0.425395 = 1.0876975.
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << easeName(c.ease) << " at " << c.t);
        EXPECT_NEAR(applyEase(c.ease, c.t), c.expected, 1e-9);
    }
}

TEST(Easing, EveryCurveStartsAtZeroEndsAtOneAndClampsItsInput) {
    for (Ease e : kAll) {
        SCOPED_TRACE(easeName(e));
        // Exact comparison on purpose: an animation must land on its end values without rounding
        // residue.
        EXPECT_EQ(applyEase(e, 0.0), 0.0);
        EXPECT_EQ(applyEase(e, 1.0), 1.0);
        EXPECT_EQ(applyEase(e, -0.5), 0.0);
        EXPECT_EQ(applyEase(e, 7.0), 1.0);
    }
}

TEST(Easing, InOutCurvesArePointSymmetricAboutTheMiddle) {
    for (Ease e : {Ease::InOutCirc, Ease::InOutBack}) {
        for (double t : {0.1, 0.2, 0.35, 0.45}) {
            SCOPED_TRACE(testing::Message() << easeName(e) << " at " << t);
            // For InOutBack at 0.25 the two sides are about -0.0997 and 1 - 1.0997.
            EXPECT_NEAR(applyEase(e, t), 1.0 - applyEase(e, 1.0 - t), 1e-12);
        }
    }
}

TEST(Easing, BackOutOvershootsByTheStandardAmount) {
    // The peak of the back-out curve with overshoot 1.70158 is 10% past the target.
    double peak = 0.0;
    // The peak lies near t = 0.58, so a grid step of 0.0001 finds it well within the tolerance.
    for (int i = 0; i <= 10000; ++i) peak = std::max(peak, easeOutBack(i / 10000.0));
    EXPECT_NEAR(peak, 1.1, 1e-3);
}

TEST(Easing, NamesRoundTripAndUnknownNamesAreRejected) {
    for (Ease e : kAll) {
        auto back = easeFromName(easeName(e));
        ASSERT_TRUE(back.has_value()) << easeName(e);
        EXPECT_EQ(*back, e);
    }
    EXPECT_EQ(easeFromName("easeOutBounce"), std::nullopt);
    EXPECT_EQ(easeFromName(""), std::nullopt);
    EXPECT_EQ(easeFromName("EASEOUTBACK"), std::nullopt);
}

}  // namespace
}  // namespace gr
