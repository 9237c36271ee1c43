// The new-version check: an unknown remote version lets play go on; an older build is asked to update and
// the update button opens the store page.
#include <gtest/gtest.h>

#include "session/version_check.h"
#include "tests/app/test_client.h"

namespace gr {
namespace {

// One row of the check: remote becomes the announced version, build the online skin's own version,
// and blocks is both the expected return value and whether one dialog is expected.
struct VersionCase {
    int remote;
    int build;
    bool blocks;
};

class VersionCheck : public ::testing::TestWithParam<VersionCase> {};

TEST_P(VersionCheck, BlocksOnlyAnOlderBuild) {
    const VersionCase& c = GetParam();
    auto skins = testing::skinsWith(GameMode::Online);
    // The build number is set before the client is built from these skins.
    skins.skins.at(0).gameData.gameVersion = c.build;
    testing::TestClient client(skins);
    client->Game.photonRemoteGameVersion = c.remote;
    int dialogs = 0;
    std::function<void(bool)> answer;
    std::vector<std::string> opened;
    NewVersionCheck check(
        *client,
        [&](const std::string&, const std::string& text, const std::string&, const std::string&,
            std::function<void(bool)> onAnswer) {
            ++dialogs;
            EXPECT_EQ(text, client->Game.GetLocTxt(LKeys::UPDATEGAME));
            answer = std::move(onAnswer);
        },
        [&](const std::string& url) { opened.push_back(url); });
    EXPECT_EQ(check.CheckIfNewVersionAvailable(), c.blocks);
    EXPECT_EQ(dialogs, c.blocks ? 1 : 0);
    // No dialog means answer is still an empty std::function, and calling it would throw.
    if (!c.blocks) return;
    // The refusal goes first, because the empty list proves something only before the accepting
    // answer adds its one entry.
    answer(false);
    EXPECT_TRUE(opened.empty()) << "close opens nothing";
    answer(true);
    ASSERT_EQ(opened.size(), 1u);
    EXPECT_EQ(opened[0], check.storePage());
}

// Remote versions below the build (-1 and 0 against 1) and equal to it let play go on. Only a
// higher one blocks, by one step (2 over 1) or several (7 over 3).
INSTANTIATE_TEST_SUITE_P(Versions, VersionCheck,
                         ::testing::Values(VersionCase{-1, 1, false}, VersionCase{1, 1, false},
                                           VersionCase{0, 1, false}, VersionCase{2, 1, true},
                                           VersionCase{7, 3, true}));

}  // namespace
}  // namespace gr
