/*
 * Checks small helpers for text, addresses, colours, lists and delayed calls. The text and address
 * helpers are static and run through tables of input and expected result, with the input named on
 * failure. Shuffle and InvokeDelayed go through a client, as one draws from its random generator
 * and the other runs on its scheduler. A fixed seed and a clock moved by hand make both
 * repeatable.
 */
#include "app/extension_utils.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <numeric>

#include "platform/clock.h"
#include "tests/app/test_client.h"

namespace gr {
namespace {

using testing::TestClient;

// The limit counts characters, not bytes: "日本語テキスト" cut to 2 gives "日本", which is 6 bytes in
// UTF-8. Zero or a negative limit gives empty text, and a limit beyond the length leaves the text
// whole.
TEST(Truncate, CutsToWholeCharacters) {
    struct Case {
        std::string_view text;
        int max;
        std::string_view out;
    };
    const Case cases[] = {
        {"", 3, ""},     {"abc", 3, "abc"},        {"abcdef", 3, "abc"},          {"abc", 0, ""},
        {"abc", -2, ""}, {"Zoë Müller", 3, "Zoë"}, {"日本語テキスト", 2, "日本"}, {"ab", 10, "ab"},
    };
    for (const auto& c : cases) EXPECT_EQ(ExtensionUtils::Truncate(c.text, c.max), c.out) << c.text;
}

// Each capital is looked at by itself, so a run is split up: "ABC" becomes "A B C". The first
// character gets no space, and a small first letter stays small.
TEST(AddSpacesForCamelCase, SpacesBeforeCapitalsThatDoNotFollowASpace) {
    const std::pair<std::string_view, std::string_view> cases[] = {
        {"", ""},
        {"MainMenuScreen", "Main Menu Screen"},
        {"Already Spaced", "Already Spaced"},
        {"playWithFrnds", "play With Frnds"},
        {"ABC", "A B C"},
        {"X", "X"},
    };
    for (const auto& [in, out] : cases) EXPECT_EQ(ExtensionUtils::AddSpacesForCamelCase(in), out) << in;
}

TEST(IsValidURL, AcceptsWellFormedAbsoluteAddressesOnly) {
    const std::pair<std::string_view, bool> cases[] = {
        {"https://ginrummy.example.org/privacy", true},
        {"http://127.0.0.1:8080/a?b=c#d", true},
        {"https://user@host.example", true},
        {"http://[::1]:80/", true},
        {"mailto:team@example.org", true},
        {"", false},
        {"3", false},  // an avatar index, not an address
        {"www.example.org", false},
        {"https://", false},
        {"https:/example.org", false},
        {"http://host:port/", false},
        {"https://exa mple.org", false},
        {"://example.org", false},
        {"1http://example.org", false},
        {"https://example.org\n", false},
    };
    for (const auto& [url, valid] : cases) EXPECT_EQ(ExtensionUtils::IsValidURL(url), valid) << url;
}

TEST(SetTransparency, KeepsTheColourAndSetsAlpha) {
    Color color{0.2f, 0.4f, 0.6f, 1.0f};
    ExtensionUtils::SetTransparency(color, 0.25f);
    EXPECT_EQ(color, (Color{0.2f, 0.4f, 0.6f, 0.25f}));
}

TEST(Shuffle, IsFisherYatesOverTheClientGenerator) {
    TestClient client(testing::skinsWith(GameMode::Online), /*seed=*/99);
    std::vector<int> list(20);
    std::iota(list.begin(), list.end(), 0);
    std::vector<int> expected = list;
    Random reference(99);
    // Repeats the shuffle with a second generator of the same seed. n goes from 20 down to 2, and
    // each step swaps slot n - 1 with one drawn from 0 to n - 1, as range leaves out its upper
    // bound. The order of the draws is part of the check: a shuffle from the front, or an earlier
    // draw by the client, would give another list.
    for (std::size_t n = expected.size(); n > 1; --n)
        std::swap(expected[static_cast<std::size_t>(reference.range(0, static_cast<int>(n)))],
                  expected[n - 1]);

    client->ExtensionUtils.Shuffle(list);
    EXPECT_EQ(list, expected);
    // Sorted again, the list must be 0 to 19, so no entry was lost or doubled.
    std::vector<int> sorted = list;
    std::sort(sorted.begin(), sorted.end());
    std::vector<int> identity(20);
    std::iota(identity.begin(), identity.end(), 0);
    EXPECT_EQ(sorted, identity);
    // Rules out a shuffle that does nothing; with the fixed seed this cannot fail by chance.
    EXPECT_NE(list, identity);

    std::vector<int> empty;
    client->ExtensionUtils.Shuffle(empty);  // nothing to draw
    std::vector<int> one{5};
    client->ExtensionUtils.Shuffle(one);
    EXPECT_EQ(one, std::vector<int>{5});
}

TEST(ForEach, VisitsEveryEntry) {
    const std::map<std::string, int> entries{{"a", 1}, {"b", 2}, {"c", 3}};
    std::vector<std::string> seen;
    int sum = 0;
    ExtensionUtils::ForEach(entries, [&](const std::string& key, int value) {
        seen.push_back(key);
        sum += value;
    });
    // std::map goes through its keys in sorted order, so the sequence can be checked exactly.
    EXPECT_THAT(seen, ::testing::ElementsAre("a", "b", "c"));
    EXPECT_EQ(sum, 6);
}

TEST(InvokeDelayed, RunsOnceAfterTheDelayWhileTheOwnerLives) {
    TestClient client;
    VirtualClock clock(client->scheduler);
    // Each delayed call is tied to one Lifetime, and destroying that object cancels the call.
    auto owner = std::make_unique<Lifetime>();
    auto gone = std::make_unique<Lifetime>();
    int ran = 0;
    int ranGone = 0;
    client->ExtensionUtils.InvokeDelayed(
        *owner, [&] { ++ran; }, 1.5);
    client->ExtensionUtils.InvokeDelayed(
        *gone, [&] { ++ranGone; }, 1.0);
    // The clock reads 0.5 s when gone is destroyed, ahead of its call at 1.0 s. At 1.4 s the call
    // due at 1.5 s is still waiting, at 1.6 s it has run, and 5 s more show that it does not
    // repeat.
    clock.advance(0.5);
    gone.reset();  // before its call is due
    clock.advance(0.9);
    EXPECT_EQ(ran, 0);
    clock.advance(0.2);
    EXPECT_EQ(ran, 1);
    clock.advance(5);
    EXPECT_EQ(ran, 1);
    EXPECT_EQ(ranGone, 0);
}

}  // namespace
}  // namespace gr
