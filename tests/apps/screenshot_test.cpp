// Screenshot checks of the table screen through the software renderer: the pixels at the places the tree
// names show what the tree says is there (cards, the stock, the dialog's panel and texts, the toast, the
// result rows), without comparing whole frames.
#include "apps/ginrummy/game/menu_script.h"
#include "apps/ginrummy/game/scene_switcher.h"
#include "table/arrange_action.h"
#include "table/hud/hand_actions.h"
#include "table/hud/layout_nodes.h"
#include "tests/apps/table_screen_fixture.h"
#include "tests/cards/hand_text.h"
#include "ui/dialog.h"
#include "ui/intro_screen_ui_controller.h"
#include "ui/ui_window.h"

namespace gr::test {
namespace {

using Screenshot = TableScreenTest;

TEST_F(Screenshot, TableAfterTheDealShowsTheHandTheStockAndTheCounter) {
    run("deal");
    const Image& image = render();
    ASSERT_EQ(image.width, 1280);

    GameScene& table = screen->table();
    ASSERT_EQ(table.seat(GameScene::YOU)->mCards.size(), 10u);
    for (Card* card : table.seat(GameScene::YOU)->mCards) {
        Node* node = cardNode(*card);
        ASSERT_NE(node, nullptr);
        ASSERT_TRUE(node->activeInHierarchy());
        // The left strip of each card stays uncovered by the next one: the cream face shows there.
        const Rgb face = pixelOf(image, pixelAt(*node, {-36, -20}));
        EXPECT_GT(brightness(face), 200) << card->mCardStr << " at x " << node->worldPosition().x;
    }
    // The stock shows the blue back, the felt around the piles is green.
    const Rgb stock = pixelOf(image, pixelAt(*table.view().mDeckStack, {0, 30}));
    EXPECT_GT(stock.b, stock.r + 40);
    const Rgb felt = pixelOf(image, renderer->fit().toWindow({640, 480}));
    EXPECT_GT(felt.g, felt.r + 30);
    EXPECT_GT(felt.g, felt.b + 20);
    // The stock counter's digits are drawn in white under the stock.
    EXPECT_GT(countNear(pixelAt(*table.view().mCounterText), {30, 16}, {255, 255, 255}, 40), 20);
}

// Pixels of a canvas rectangle (shrunk by `inset` units on each side) that differ between two frames.
int changedIn(const Image& before, const Image& after, const CanvasFit& fit, Rect r, float inset) {
    const Vec2 a = fit.toWindow({r.x + inset, r.y + inset});
    const Vec2 b = fit.toWindow({r.x + r.width - inset, r.y + r.height - inset});
    int n = 0;
    for (int y = static_cast<int>(std::min(a.y, b.y)); y < static_cast<int>(std::max(a.y, b.y)); ++y)
        for (int x = static_cast<int>(std::min(a.x, b.x)); x < static_cast<int>(std::max(a.x, b.x)); ++x) {
            const Vec2 at{static_cast<float>(x), static_cast<float>(y)};
            const Rgb p = pixelOf(before, at), q = pixelOf(after, at);
            if (std::abs(p.r - q.r) + std::abs(p.g - q.g) + std::abs(p.b - q.b) > 24) ++n;
        }
    return n;
}

// The hint's mark and the stock's glow lie over the card they point at: they outline it, and the card's
// own face (or back) stays as it was.
TEST_F(Screenshot, HintAndStockGlowOutlineTheirCardAndLeaveItReadable) {
    run("deal");
    GameScene& table = screen->table();
    ASSERT_EQ(table.phase(), TablePhase::FirstPick);
    // Taking the upcard gives the local seat eleven cards and a card to throw for the hint to show.
    ASSERT_NE(table.pileTop(), nullptr);
    table.onCardTap(table.pileTop());
    clock.advance(1.5);
    ASSERT_EQ(table.seat(GameScene::YOU)->mCards.size(), 11u);
    HandActions* helper = screen->hudLayout().handActions;
    ASSERT_NE(helper, nullptr);
    ASSERT_NE(helper->hintMark, nullptr);
    const Hint hint = localHint(table);
    ASSERT_NE(hint.discard, nullptr);
    Node* hinted = cardNode(*hint.discard);
    ASSERT_NE(hinted, nullptr);
    // The hinted card made the last of the hand, so none covers it.
    CardList& hand = table.seat(GameScene::YOU)->mCards;
    std::erase(hand, hint.discard);
    hand.push_back(hint.discard);
    table.reAlignCards();
    ASSERT_EQ(table.seat(GameScene::YOU)->mCards.back(), hint.discard);

    const Image plain = render();
    ASSERT_TRUE(helper->onHintTap());
    ASSERT_TRUE(helper->hintMark->activeInHierarchy());
    const Image marked = render();
    const Rect card = hinted->worldBounds();
    const int cardPixels = static_cast<int>(card.width * card.height);
    EXPECT_LT(changedIn(plain, marked, renderer->fit(), card, 4), cardPixels / 50)
        << "the mark covers the hinted card";
    // Around the card the ring shows.
    const Rect ring{card.x - 8, card.y - 8, card.width + 16, card.height + 16};
    EXPECT_GT(changedIn(plain, marked, renderer->fit(), ring, 0), cardPixels / 10) << "no outline is drawn";

    // The stock's glow likewise leaves its back in view.
    table.showDeckGlowAnimation(false);
    const Image dark = render();
    table.view().mDeckGlowAnim->setActive(true);
    const Image lit = render();
    const Rect stock = table.view().mDeckStack->worldBounds();
    EXPECT_LT(changedIn(dark, lit, renderer->fit(), stock, 4), cardPixels / 50)
        << "the glow covers the stock";
    const Rect halo{stock.x - 8, stock.y - 8, stock.width + 16, stock.height + 16};
    EXPECT_GT(changedIn(dark, lit, renderer->fit(), halo, 0), cardPixels / 10);
}

// The pause screen's switches show the stored settings and a tap changes what they show: green while on,
// grey while off.
TEST_F(Screenshot, PauseScreenSwitchesShowTheStoredSoundSettingsAndFlipVisibly) {
    client->PlayerPreference.setIsMusicEnabled(false);
    client->PlayerPreference.setIsSFXEnabled(false);
    run("deal,pause");
    GameSceneUIController& hud = screen->hud();
    ASSERT_NE(hud.toggleMusicTickMark, nullptr);
    ASSERT_NE(hud.toggleSFXTickMark, nullptr);
    Node* music = hud.toggleMusicTickMark->parent();
    Node* sfx = hud.toggleSFXTickMark->parent();
    const auto isGreen = [](Rgb p) { return p.g > p.r + 40 && p.g > p.b + 40; };
    const auto isGrey = [](Rgb p) { return std::abs(p.r - p.g) < 25 && std::abs(p.g - p.b) < 25; };
    // A point of the switch's round picture off its middle, where the note or speaker is drawn.
    const Vec2 rim{-14, 0};
    render();
    EXPECT_TRUE(isGrey(pixelOf(frame, pixelAt(*music, rim)))) << "music is stored off";
    EXPECT_TRUE(isGrey(pixelOf(frame, pixelAt(*sfx, rim)))) << "sounds are stored off";
    hud.ToggleMusic();
    render();
    EXPECT_TRUE(client->PlayerPreference.isMusicEnabled());
    EXPECT_TRUE(isGreen(pixelOf(frame, pixelAt(*music, rim))));
    EXPECT_TRUE(isGrey(pixelOf(frame, pixelAt(*sfx, rim))));
    hud.ToggleSFX();
    hud.ToggleMusic();
    render();
    EXPECT_TRUE(isGrey(pixelOf(frame, pixelAt(*music, rim))));
    EXPECT_TRUE(isGreen(pixelOf(frame, pixelAt(*sfx, rim))));
}

// Two melds side by side in the hand: each gets a bar of its own under its cards, and the bars break where
// one meld ends and the next begins (the tint alone makes them one block).
TEST_F(Screenshot, TouchingMeldsOfTheHandShowWhereEachEnds) {
    const std::vector<std::string> hand0 = {"3d", "4d", "5d", "6h", "7h", "8h", "2s", "9s", "Kc", "Jc"};
    const std::vector<std::string> hand1 = {"Qd", "Td", "Qh", "Th", "Qs", "Ts", "4c", "6c", "8c", "Ac"};
    std::vector<std::string> order;
    for (std::size_t i = 0; i < hand0.size(); ++i) {
        order.push_back(codeOf(hand0[i]));
        order.push_back(codeOf(hand1[i]));
    }
    for (const std::string& code : packCodes())
        if (std::find(order.begin(), order.end(), code) == order.end()) order.push_back(code);
    ASSERT_TRUE(screen->table().mCardsDeck.setDeck(order));
    run("deal");
    GameScene& table = screen->table();
    Player& me = *table.seat(GameScene::YOU);
    ASSERT_EQ(me.mMelds.size(), 2u) << names(me.mCards);
    render();
    // Each meld's cards: the bar runs under them, in the meld's colour, with felt at both of its ends.
    float boundary = 0;
    for (const Meld& meld : me.mMelds) {
        float left = 1e9f, right = -1e9f;
        for (Card* card : meld.mCards) {
            const Node* n = cardNode(*card);
            ASSERT_NE(n, nullptr);
            left = std::min(left, n->worldPosition().x);
            right = std::max(right, n->worldPosition().x);
        }
        const Node* any = cardNode(*meld.mCards.front());
        const float below = any->worldBounds().y - 10;  // under the cards' lower edge
        const Rgb under = pixelOf(frame, renderer->fit().toWindow({(left + right) / 2, below}));
        const Rgb felt = pixelOf(frame, renderer->fit().toWindow({(left + right) / 2, below - 20}));
        EXPECT_GT(std::abs(under.r - felt.r) + std::abs(under.g - felt.g) + std::abs(under.b - felt.b), 60)
            << "no bar under " << names(meld.mCards);
        boundary = std::max(boundary, left);
    }
    // Where the second meld begins, its first card's left edge, the two bars do not meet.
    const Node* second = nullptr;
    for (Card* card : me.mCards)
        if (cardNode(*card)->worldPosition().x == boundary) second = cardNode(*card);
    ASSERT_NE(second, nullptr);
    const float edge = second->worldBounds().x;
    const float below = second->worldBounds().y - 10;
    const Rgb gap = pixelOf(frame, renderer->fit().toWindow({edge, below}));
    const Rgb felt = pixelOf(frame, renderer->fit().toWindow({edge, below - 20}));
    EXPECT_LT(std::abs(gap.r - felt.r) + std::abs(gap.g - felt.g) + std::abs(gap.b - felt.b), 30)
        << "the two melds' bars run together";
}

// The corner index of every hand card drawn in its suit's colour of the four-colour deck (clubs green,
// diamonds blue, spades black, hearts red); the two-colour deck would draw clubs black and diamonds red.
TEST_F(Screenshot, FourColourDeckDrawsEachSuitInItsOwnColour) {
    client->PlayerPreference.setFourColourDeck(true);
    run("deal");
    const Image& image = render();
    ASSERT_EQ(image.width, 1280);
    const auto colourOf = [](CardSymbols suit) -> Rgb {
        switch (suit) {
            case CardSymbols::Club:
                return {13, 133, 51};
            case CardSymbols::Diamond:
                return {26, 84, 217};
            case CardSymbols::Heart:
                return {252, 13, 36};
            default:
                return {20, 20, 26};
        }
    };
    const CardSymbols suits[] = {CardSymbols::Club, CardSymbols::Diamond, CardSymbols::Heart, CardSymbols::Spade};
    for (Card* card : screen->table().seat(GameScene::YOU)->mCards) {
        Node* node = cardNode(*card);
        ASSERT_NE(node, nullptr);
        // The rank letter and small suit in the top-left corner, in the node's units (y up).
        const Vec2 corner = pixelAt(*node, {-35, 40});
        const Vec2 half{9, 22};
        EXPECT_GT(countNear(corner, half, colourOf(card->mSymbol), 45), 25) << card->mCardStr;
        for (CardSymbols other : suits) {
            if (other == card->mSymbol) continue;
            // (edge pixels blend the ink with the cream face, so a couple may come close to another colour)
            EXPECT_LE(countNear(corner, half, colourOf(other), 30), 2) << card->mCardStr << " shows another colour";
        }
    }
}

// Large cards: the hand's faces are drawn bigger, with a bigger corner index, and eleven still fit.
TEST_F(Screenshot, LargeCardsDrawBiggerFacesAndIndices) {
    run("deal");
    render();
    GameScene& table = screen->table();
    Card* first = table.seat(GameScene::YOU)->mCards.front();
    const Rect plain = cardNode(*first)->worldBounds();
    const Rgb ink = first->isRedSuit() ? Rgb{252, 13, 36} : Rgb{20, 20, 26};
    const auto cornerInk = [&] {
        Node* node = cardNode(*first);
        return countNear(pixelAt(*node, {-30, 36}), {18, 28}, ink, 60);
    };
    const int plainInk = cornerInk();

    client->PlayerPreference.setLargeCards(true);
    clock.advance(0.1);
    render();
    const Rect large = cardNode(*first)->worldBounds();
    EXPECT_GT(large.width, plain.width * 1.25f);
    EXPECT_GT(large.height, plain.height * 1.25f);
    EXPECT_GT(cornerInk(), plainInk * 2) << "the index grows beyond the face's own growth";
    // The last card of the hand ends inside the canvas, with room for the eleventh.
    const Rect last = cardNode(*table.seat(GameScene::YOU)->mCards.back())->worldBounds();
    EXPECT_LT(last.x + last.width + large.width * 0.7f, 1280.0f);
    // The faces show cream in the uncovered strip of every card.
    for (Card* card : table.seat(GameScene::YOU)->mCards)
        EXPECT_GT(brightness(pixelOf(frame, pixelAt(*cardNode(*card), {-38, -20}))), 200) << card->mCardStr;
}

TEST_F(Screenshot, QuitQuestionDimsTheTableAndDrawsItsPanelAndTexts) {
    run("deal");
    render();
    const Vec2 outside = renderer->fit().toWindow({120, 380});
    const int before = brightness(pixelOf(frame, outside));

    run("dialog");
    render();
    LumoUiFramework::Dialog* box = screen->dialogBox().messageBox();
    ASSERT_NE(box, nullptr);
    ASSERT_TRUE(box->showingDialog);
    // The backdrop darkens the table outside the panel.
    EXPECT_LT(brightness(pixelOf(frame, outside)), before * 6 / 10);
    // The panel's middle, between title and body, is the dark panel, not the felt nor a card.
    const Rgb panel = pixelOf(frame, pixelAt(*box->dialogPanel, {0, 70}));
    EXPECT_LT(brightness(panel), 90);
    EXPECT_LT(panel.g, panel.b + 10) << "the green felt shows through";
    // Title in the title style's gold, body in white.
    ASSERT_NE(box->title, nullptr);
    EXPECT_GT(countNear(pixelAt(*box->title), {150, 25}, {255, 233, 166}, 40), 100);
    ASSERT_NE(box->body, nullptr);
    EXPECT_GT(countNear(pixelAt(*box->body), {300, 25}, {255, 255, 255}, 40), 200);
}

TEST_F(Screenshot, ToastDrawsItsTextOnTheDarkStripAboveTheHand) {
    run("deal,toast");
    render();
    LumoUiFramework::Dialog* box = screen->dialogBox().messageBox();
    ASSERT_NE(box, nullptr);
    ASSERT_NE(box->toastScreen, nullptr);
    ASSERT_TRUE(box->toastScreen->activeInHierarchy());
    EXPECT_GT(countNear(pixelAt(*box->toastText), {400, 40}, {255, 255, 255}, 40), 300);
    // The strip's left end is dark, and the strip stays clear of the hand's cards.
    EXPECT_LT(brightness(pixelOf(frame, pixelAt(*box->toastScreen, {-460, 0}))), 60);
    const Rect strip = box->toastScreen->worldBounds();
    for (Card* card : screen->table().seat(GameScene::YOU)->mCards) {
        const Rect c = cardNode(*card)->worldBounds();
        EXPECT_TRUE(c.y + c.height <= strip.y || c.y >= strip.y + strip.height) << card->mCardStr;
    }
}

TEST_F(Screenshot, TheOpponentsAddFriendButtonIsDrawnBesideItsAvatar) {
    run("deal");
    Profile& opponent = screen->table().profile(GameScene::LEFT);
    Node* button = opponent.root().findDescendant("mAddFriendBtn");
    ASSERT_NE(button, nullptr);
    render();
    const Rgb before = pixelOf(frame, pixelAt(*button));
    opponent.showAddFriendBtn();
    render();
    const Rgb after = pixelOf(frame, pixelAt(*button));
    EXPECT_GT(std::abs(after.r - before.r) + std::abs(after.g - before.g) + std::abs(after.b - before.b), 60)
        << "a player can see where to tap";
    // Clear of the avatar it belongs to.
    const Rect b = button->worldBounds();
    const Rect a = opponent.root().findDescendant("mAvatar")->worldBounds();
    EXPECT_TRUE(b.x + b.width <= a.x + 4 || b.y >= a.y + a.height - 4);
}

TEST_F(Screenshot, ChatWindowShowsEachLineOnItsOwnSideAndTheInputOnItsField) {
    run("deal");
    screen->hud().ShowChatWindow();
    clock.advance(1.0);
    Node* transcript = tree.layer(kHudLayer)->findDescendant("ChatTranscript");
    Node* box = tree.layer(kHudLayer)->findDescendant("ChatInputBox");
    Node* send = tree.layer(kHudLayer)->findDescendant("SendButton");
    ASSERT_TRUE(transcript && box && send);
    // What the chat writes: the player's line on the right, the other's under its name on the left.
    gr::layout::setText(transcript, "\n<align=right><color=white>mine mine mine</color></align>"
                                    "\n<align=left><color=red>Ann: </color><color=green>yours yours</color></align>");
    render();
    const Rect r = transcript->worldBounds();
    auto count = [&](float fromX, float toX, float y0, float y1, auto test) {
        int n = 0;
        for (float y = y0; y < y1; y += 1)
            for (float x = fromX; x < toX; x += 1) n += test(pixelOf(frame, renderer->fit().toWindow({x, y}))) ? 1 : 0;
        return n;
    };
    auto whiteish = [](Rgb p) { return p.r > 200 && p.g > 200 && p.b > 200; };
    auto greenish = [](Rgb p) { return p.g > 100 && p.g > p.r + 50 && p.g > p.b + 30; };
    // The newest line sits at the bottom, the one before above it; each on its own side.
    const float lineHeight = 34;
    const float bottom = r.y, above = r.y + lineHeight;
    EXPECT_GT(count(r.x, r.x + r.width / 2, bottom, bottom + lineHeight, greenish), 30) << "the other's line, left";
    EXPECT_EQ(count(r.x + r.width / 2, r.x + r.width, bottom, bottom + lineHeight, greenish), 0);
    EXPECT_GT(count(r.x + r.width / 2, r.x + r.width, above, above + lineHeight, whiteish), 30) << "own line, right";
    EXPECT_EQ(count(r.x, r.x + r.width / 3, above, above + lineHeight, whiteish), 0);
    EXPECT_GT(countNear(pixelAt(*send), {50, 14}, {255, 255, 255}, 40), 30) << "the send button has its word";
    EXPECT_NE(pixelOf(frame, pixelAt(*box, {-200, 0})).r, pixelOf(frame, pixelAt(*box, {-200, 60})).r);
}

TEST_F(Screenshot, ResultPanelCoversTheTableAndShowsTheHands) {
    run("deal,result");
    render();
    ASSERT_TRUE(screen->resultPanel().settled());
    // The stock under the result screen is hidden by its backdrop.
    const Rgb stock = pixelOf(frame, pixelAt(*screen->table().view().mDeckStack, {0, 30}));
    EXPECT_LT(stock.b, stock.r + 40);
    int shown = 0;
    for (Player* seat : {screen->table().seat(GameScene::YOU), screen->table().seat(GameScene::LEFT)})
        for (Card* card : seat->mCards) {
            Node* node = cardNode(*card);
            if (node == nullptr || !node->activeInHierarchy()) continue;
            ++shown;
            EXPECT_GT(brightness(pixelOf(frame, pixelAt(*node, {-30, -20}))), 150) << card->mCardStr;
        }
    EXPECT_GE(shown, 10);
}

// The menu scene drawn after a scripted start, as the README's menu pictures are made.
class MenuScreenshot : public MenuSceneTest {
protected:
    LumoUiFramework::IntroScreenUIController& controller() { return scenes->menu()->controller(); }
    // Light pixels of a label drawn in white over a darker ground.
    int whiteIn(const Node& node) {
        const Rect r = node.worldBounds();
        return countNear(pixelAt(node), {r.width / 2, r.height / 2}, {255, 255, 255}, 40);
    }
};

TEST_F(MenuScreenshot, MainMenuHeaderShowsTheSignedUpNameTheCoinsAndThePicture) {
    runMenu("signup:Robin,wait:1");
    render();
    LumoUiFramework::IntroScreenUIController& c = controller();
    ASSERT_EQ(LumoUiFramework::IntroScreenUIController::textOf(c.mainMenuProfileNameLabel), "Robin");
    EXPECT_GT(whiteIn(*c.mainMenuProfileNameLabel), 60) << "the name is drawn";
    EXPECT_GT(whiteIn(*c.mainMenuCoinsLabel), 60) << "the balance is drawn";
    // The picture is the chosen avatar, not the felt behind the header.
    const Rgb felt = pixelOf(frame, renderer->fit().toWindow({640, 400}));
    const Rgb face = pixelOf(frame, pixelAt(*c.mainMenuProfileImage));
    EXPECT_GT(std::abs(face.r - felt.r) + std::abs(face.g - felt.g) + std::abs(face.b - felt.b), 90);
}

TEST_F(MenuScreenshot, StakeWindowDrawsEveryStakeButtonWithItsAmount) {
    runMenu("signup:Robin,window:BetSelectionWindow");
    render();
    LumoUiFramework::UIWindow* window = controller().GetWindow(UIWindows::BetSelectionWindow);
    ASSERT_NE(window, nullptr);
    ASSERT_TRUE(window->IsActive());
    for (const int amount : kStakeChoices) {
        SCOPED_TRACE(amount);
        Node* button = window->node().findDescendant("Bet" + std::to_string(amount));
        ASSERT_NE(button, nullptr);
        // Yellow face (red and green well above blue) around a white amount.
        const Rgb face = pixelOf(frame, pixelAt(*button, {-90, 0}));
        EXPECT_GT(face.r, face.b + 80);
        EXPECT_GT(face.g, face.b + 60);
        EXPECT_GT(countNear(pixelAt(*button), {60, 20}, {255, 255, 255}, 40), 40);
    }
}

// The renderer hands the art's pixels back once its textures hold them and lets go of the textures of
// pages no longer shown; a page shown again is drawn from pictures made anew, and must look the same.
TEST_F(MenuScreenshot, PagesShownAgainAfterTheirPicturesWentDrawTheSame) {
    runMenu("signup:Robin,window:BetSelectionWindow");
    render();
    const Image first = frame;
    ASSERT_GT(renderer->scene()->pictureTextureCount(), 5u);
    EXPECT_EQ(art.cachedCount(), 0u) << "the art keeps pictures the renderer holds";
    // Frames of another scene, the menu's tree left as it was (hiding its nodes would run their hooks).
    SceneTree elsewhere;
    for (std::uint64_t i = 0; i <= SceneRenderer::kPictureKeepFrames; ++i) renderer->render(elsewhere);
    EXPECT_EQ(renderer->scene()->pictureTextureCount(), 0u) << "pages not shown keep their pictures";
    render();
    ASSERT_EQ(frame.rgba.size(), first.rgba.size());
    std::size_t differing = 0;
    for (std::size_t i = 0; i < first.rgba.size(); ++i)
        if (frame.rgba[i] != first.rgba[i]) ++differing;
    EXPECT_EQ(differing, 0u) << "bytes of the frame that changed";
}

}  // namespace
}  // namespace gr::test
