// The menu's decisions: the start after the splash in every branch, guest-name cleaning, the header's
// name cut, the launch interstitial's frequency and the rate request's conditions.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ui/menu/menu_rules.h"

namespace gr::LumoUiFramework {
namespace {

// Online with a network, a running session wins over a stored login, and a stored login wins over
// the login screen. Online without a network, the three rows turn on the stored login: with one
// the player goes on to the main menu, without one the start ends in NoNetworkQuit even if a
// session is set. In the offline rows, changing reachability alone does not change the step.
TEST(StartDecision, EveryBranch) {
    struct Row {
        GameMode mode;
        bool reachable, session, stored;
        StartStep expected;
    };
    const std::vector<Row> rows = {
        {GameMode::Online, true, true, true, StartStep::CloseSplashAndContinue},
        {GameMode::Online, true, true, false, StartStep::CloseSplashAndContinue},
        {GameMode::Online, true, false, true, StartStep::LoginWithStoredType},
        {GameMode::Online, true, false, false, StartStep::ShowLoginScreen},
        {GameMode::Online, false, false, false, StartStep::NoNetworkQuit},
        {GameMode::Online, false, true, false, StartStep::NoNetworkQuit},
        {GameMode::Online, false, false, true, StartStep::ContinueToMainMenu},
        {GameMode::Offline, true, false, false, StartStep::ShowGuestLoginWindow},
        {GameMode::Offline, false, false, false, StartStep::ShowGuestLoginWindow},
        {GameMode::Offline, false, false, true, StartStep::ContinueToMainMenu},
        {GameMode::Offline, true, true, true, StartStep::ContinueToMainMenu},
    };
    // The inputs are printed with a failure because every row fails at the same source line.
    for (const Row& r : rows)
        EXPECT_EQ(decideStart(r.mode, r.reachable, r.session, r.stored), r.expected)
            << toString(r.mode) << " reachable " << r.reachable << " session " << r.session << " stored "
            << r.stored;
}

// Runs of spaces, tabs and line breaks shrink to one space and the ends are trimmed, while other
// dropped characters leave no gap: "O'Neil" becomes "ONeil". Both bytes of a non-ASCII letter go,
// so no half character stays behind.
TEST(GuestName, Cleaning) {
    struct Row {
        std::string in, out;
    };
    for (const Row& r : std::vector<Row>{
             {"  ab  ", "ab"},
             {"Jean-Luc", "JeanLuc"},
             {"Mr. O'Neil!", "Mr ONeil"},
             {"Anna    Maria", "Anna Maria"},
             {"Anna\t\n Maria", "Anna Maria"},
             {"Zo\xC3\xAB", "Zo"},
             {"Player 42", "Player 42"},
             {"", ""},
             {"   ", ""},
             {"<b>x</b>", "bxb"},
         })
        EXPECT_EQ(CleanGuestName(r.in), r.out) << r.in;
    // A two-letter name inside spaces is too short once cleaned.
    EXPECT_LT(CleanGuestName("   ab   ").size(), kMinGuestNameLength);
}

// Leading spaces are skipped before the first word is taken. The limit counts characters, not
// bytes: the accented row keeps eight letters in ten bytes, and a cut at eight bytes would lose
// the last two.
TEST(HeaderName, FirstWordCutToEightCharacters) {
    struct Row {
        std::string in, out;
    };
    for (const Row& r : std::vector<Row>{
             {"Maximilianus Smith", "Maximili"},
             {"Bob Smith", "Bob"},
             {"Alexandra", "Alexandr"},
             {"  Eve  ", "Eve"},
             {"", ""},
             {"\xC3\x89l\xC3\xA9onoreXYZ", "\xC3\x89l\xC3\xA9onore"},
         })
        EXPECT_EQ(HeaderName(r.in), r.out) << r.in;
}

TEST(LaunchInterstitial, FrequencyRule) {
    // The three flags stay at the values that let the ad through, so the list depends on launch
    // number and frequency alone.
    const auto shownOn = [](int frequency) {
        std::vector<int> launches;
        for (int launch = 1; launch <= 10; ++launch)
            if (ShouldShowLaunchInterstitial(false, true, launch, true, frequency))
                launches.push_back(launch);
        return launches;
    };
    EXPECT_EQ(shownOn(3), (std::vector<int>{3, 6, 9}));
    // Launch 1 never shows the ad here, so -1 and 1 both give launches 2 to 10. Zero turns the ad
    // off.
    EXPECT_EQ(shownOn(-1), (std::vector<int>{2, 3, 4, 5, 6, 7, 8, 9, 10}));
    EXPECT_EQ(shownOn(0), std::vector<int>{});
    EXPECT_EQ(shownOn(1), (std::vector<int>{2, 3, 4, 5, 6, 7, 8, 9, 10}));
    // Each other condition alone stops it.
    EXPECT_FALSE(ShouldShowLaunchInterstitial(true, true, 6, true, 3));
    // Launch 6 with frequency 3 is in the list above, so the one changed flag must be what stops
    // the ad.
    EXPECT_FALSE(ShouldShowLaunchInterstitial(false, false, 6, true, 3));
    EXPECT_FALSE(ShouldShowLaunchInterstitial(false, true, 6, false, 3));
}

// Launch 0 divides by five as well but must not ask. Launch 10 asks with the flags true, false,
// false, and the last three checks each flip one of them.
TEST(RateRequest, AsksOnEveryFifthLaunchUntilRated) {
    EXPECT_TRUE(ShouldAskToRate(10, true, false, false));
    EXPECT_TRUE(ShouldAskToRate(5, true, false, false));
    EXPECT_FALSE(ShouldAskToRate(0, true, false, false));
    EXPECT_FALSE(ShouldAskToRate(9, true, false, false));
    EXPECT_FALSE(ShouldAskToRate(10, false, false, false));
    EXPECT_FALSE(ShouldAskToRate(10, true, true, false));
    EXPECT_FALSE(ShouldAskToRate(10, true, false, true));
}

}  // namespace
}  // namespace gr::LumoUiFramework
