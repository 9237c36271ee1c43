// The dialog layer: one- and two-button dialogs with their callback rules, a second dialog dropped with the
// first callback kept, keepDialog, skipCallbackDelay, the cancel path, the loading overlay with its
// delayed cancel, and toasts with their timer.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/ui/ui_fixture.h"
#include "ui/ui_button.h"

namespace gr::LumoUiFramework {
namespace {

using testing::Reports;
using testing::textOf;
using testing::UiTest;
using Report = Reports::Report;

// Exercises the dialog layer on a virtual clock: a test opens something through box, presses
// buttons on the dialog behind it, moves time with advance and reads the recorded callbacks. Box
// and dialog are two views of one object pair, so a request made through box shows up in the nodes
// of dialog. Callbacks land in reports together with the scheduler's time, which lets a test tell
// an immediate answer from one that waits for the fade. Checks often sit just before and just
// after a deadline, so changing a duration in the dialog moves them. The closing test builds its
// own broken layer instead of using this fixture.
class DialogTest : public UiTest {
protected:
    // The dialog reference is taken from box, so box has to stay declared before dialog: members
    // are initialised in declaration order, whatever the order written here.
    DialogTest() : box(makeDialogBox()), dialog(*box.messageBox()) {}

    Dialog::Callback record() { return reports.callback(client->scheduler); }
    // An empty cb falls back to record(), so a test that passes nothing still gets its answers in
    // reports. The fixed arguments ask for no native ad and for a visible cancel button.
    void showTwo(bool skip = false, bool keep = false, Dialog::Callback cb = {}) {
        box.Show("Leave table", "Leave now?", "Yes", "No", cb ? std::move(cb) : record(), false, true, skip,
                 keep);
    }
    bool panelShown() const { return dialog.dialogPanel->activeInHierarchy(); }
    double now() { return client->scheduler.now(); }

    DialogBox& box;
    Dialog& dialog;
    Reports reports;
};

TEST_F(DialogTest, OneButtonDialogShowsItsTextsAndReportsOkAfterTheFade) {
    // Sounds played before this point are forgotten, because the check below compares the whole
    // list and not just its end.
    client.audio.clear();
    box.Show("Alert", "Not enough coins", "OK", record());
    EXPECT_TRUE(box.showingDialog());
    EXPECT_TRUE(logged("Show Dlg: 1"));
    // Only the title is upper-cased; the body and button texts are shown as given.
    EXPECT_EQ(textOf(dialog.title), "ALERT");
    EXPECT_EQ(textOf(dialog.body), "Not enough coins");
    EXPECT_EQ(textOf(dialog.okButtonText), "OK");
    EXPECT_TRUE(dialog.okButton->node().isActive());
    EXPECT_FALSE(dialog.yesButton->node().isActive());
    EXPECT_FALSE(dialog.cancelButton->node().isActive());
    EXPECT_EQ(client.audio.played(),
              (std::vector<RecordingAudio::Played>{{"FX/Slide", 1.0f}, {"FX/ButtonTap", 1.0f}}));
    advance(0.6);
    EXPECT_TRUE(panelShown());
    EXPECT_FLOAT_EQ(dialog.dialogScreenCanvasGroup->alpha(), 1.0f);

    dialog.OnOkButton();
    // The two steps bracket the fade: no report 0.45 s after the press, one by 0.55 s. The
    // expected report carries 0 as its third value although it comes later than that, so the
    // comparison does not depend on the time.
    advance(0.45);
    EXPECT_TRUE(reports.list.empty());
    advance(0.1);
    EXPECT_EQ(reports.list, (std::vector<Report>{{true, false, 0}}));
    EXPECT_FALSE(box.showingDialog());
    EXPECT_FALSE(panelShown());
}

TEST_F(DialogTest, SecondDialogIsDroppedAndTheFirstKeepsItsCallback) {
    showTwo();
    Reports second;
    client.audio.clear();
    // The dropped request has its own recorder, so an answer sent to the wrong callback would show
    // up in second.
    box.Show("Other", "Other text", "OK", second.callback(client->scheduler));
    EXPECT_EQ(textOf(dialog.title), "LEAVE TABLE");
    EXPECT_EQ(textOf(dialog.body), "Leave now?");
    // A hidden OK button shows that the dropped one-button request did not switch the two-button
    // layout either.
    EXPECT_FALSE(dialog.okButton->node().isActive());
    EXPECT_EQ(client.audio.played().size(), 2u) << "the dropped request still plays its sounds";

    // The two-button overload is tried as well, since both kinds of request must be refused while
    // a dialog is up.
    box.Show("Third", "Third", "Y", "N", second.callback(client->scheduler), false, false, false);
    dialog.OnYesButton();
    advance(0.6);
    EXPECT_EQ(reports.list, (std::vector<Report>{{true, false, 0}}));
    EXPECT_TRUE(second.list.empty());
}

TEST_F(DialogTest, KeepDialogReportsEveryPressAndStaysOpen) {
    box.Show("Update", "A new version", "Download", record(), false, false, 2.0f, true);
    // No time passes between the presses and the count, so a kept dialog answers each press at
    // once instead of waiting for a fade.
    for (int i = 0; i < 3; ++i) dialog.OnOkButton();
    EXPECT_EQ(reports.list.size(), 3u);
    advance(1.0);
    EXPECT_EQ(reports.list, (std::vector<Report>(3, Report{true, false, 0})));
    EXPECT_TRUE(box.showingDialog());
    EXPECT_TRUE(panelShown());

    reports.list.clear();
    showTwo(false, true);  // dropped: the kept dialog is still shown
    // A kept dialog does not close on its own buttons, so the forced close is what makes room for
    // the next request. It also adds the first of the three reports below, with the second value
    // true for a cancel; No and Yes then add theirs with false.
    box.ForceCloseDialogWithCancelCallback();
    showTwo(false, true);
    dialog.OnNoButton();
    dialog.OnYesButton();
    EXPECT_EQ(reports.list, (std::vector<Report>{{false, true, 0}, {false, false, 0}, {true, false, 0}}));
    EXPECT_TRUE(box.showingDialog());
}

// One row of the timing test: the skipCallbackDelay flag and the seconds expected between the
// press and the report.
struct SkipCase {
    bool skip;
    double reportedAfter;
};

// Adds the parameter to the dialog fixture, so each row runs with a fresh box and an empty report
// list.
class SkipCallbackDelayTest : public DialogTest, public ::testing::WithParamInterface<SkipCase> {};

TEST_P(SkipCallbackDelayTest, YesReportsAtOnceOrAfterTheFade) {
    showTwo(GetParam().skip);
    // The fade-in is over before the press, so the measured interval holds nothing but the closing
    // delay.
    advance(0.6);
    const double pressed = now();
    dialog.OnYesButton();
    advance(1.0);
    // Must stop the test on failure, because the next lines index the first report.
    ASSERT_EQ(reports.list.size(), 1u);
    EXPECT_TRUE(reports.list[0].response);
    // The clock moves in frames, so the report can come slightly late. The tolerance is 1.5 / 60 =
    // 0.025 s, one and a half frames at 60 frames a second.
    EXPECT_NEAR(reports.list[0].at - pressed, GetParam().reportedAfter, 1.5 / 60);
    EXPECT_FALSE(box.showingDialog());
    EXPECT_FALSE(dialog.dialogScreenCanvasGroup->activeInHierarchy());
}

INSTANTIATE_TEST_SUITE_P(Timing, SkipCallbackDelayTest,
                         ::testing::Values(SkipCase{true, 0.0}, SkipCase{false, Dialog::TWEENSPEED}));

// The skip option speeds up Yes but not No: with skip on, the list is still empty right after the
// press and filled 0.55 s later.
TEST_F(DialogTest, NoReportsAfterTheFadeEvenWhenTheDelayIsSkipped) {
    showTwo(true);
    dialog.OnNoButton();
    EXPECT_TRUE(reports.list.empty());
    advance(0.55);
    EXPECT_EQ(reports.list, (std::vector<Report>{{false, false, 0}}));
}

// The one-button Show has no argument for the delay, so it works with the value stored by the
// previous two-button call. Here showTwo(true) left the delay skipped, and OK reports with no time
// advanced.
TEST_F(DialogTest, OneButtonOkUsesTheDelayTheLastTwoButtonDialogLeft) {
    showTwo(true);
    dialog.OnYesButton();
    // Removes the report of the Yes press, so the single entry counted below belongs to OK.
    reports.list.clear();
    box.Show("Alert", "Text", "OK", record());
    dialog.OnOkButton();
    EXPECT_EQ(reports.list.size(), 1u);
}

// Once an answer is chosen, the fade-out ignores a repeated Yes, a No and the cancel path. Four
// actions give one report, and it is that of the first press.
TEST_F(DialogTest, PressesDuringTheFadeOutReportOnce) {
    showTwo();
    dialog.OnYesButton();
    dialog.OnYesButton();
    dialog.OnNoButton();
    box.CloseDialogWithCancelCallback();
    advance(1.0);
    EXPECT_EQ(reports.list, (std::vector<Report>{{true, false, 0}}));
}

// The callback opens a dialog from inside the closing of another. That works only if the box
// already counts as free when the callback runs; otherwise the new request would be dropped like
// any second dialog and the title would stay the old one.
TEST_F(DialogTest, CallbackMayOpenTheNextDialog) {
    Reports second;
    showTwo(false, false,
            [&](bool, bool) { box.Show("Next", "Next one", "OK", second.callback(client->scheduler)); });
    dialog.OnYesButton();
    advance(0.55);
    EXPECT_TRUE(box.showingDialog());
    EXPECT_EQ(textOf(dialog.title), "NEXT");
    dialog.OnOkButton();
    advance(0.55);
    EXPECT_EQ(second.list.size(), 1u);
}

TEST_F(DialogTest, CancelPathReportsAtOnceAndFadesOut) {
    showTwo();
    // The cancel report is made inside this call, before any frame runs, while the panel still
    // needs its fade to disappear. This is the reverse of an ordinary button, which fades first
    // and reports afterwards.
    box.CloseDialogWithCancelCallback();
    EXPECT_TRUE(logged("CloseDialogWithCancelCallback False"));
    EXPECT_EQ(reports.list, (std::vector<Report>{{false, true, 0}}));
    box.CloseDialogWithCancelCallback();
    EXPECT_EQ(reports.list.size(), 1u) << "a second back key during the fade does nothing";
    advance(0.55);
    EXPECT_FALSE(box.showingDialog());
    EXPECT_FALSE(panelShown());

    box.CloseDialogWithCancelCallback();
    EXPECT_EQ(reports.list.size(), 1u) << "nothing without a dialog";
}

// Nothing advances the clock here, so the report, the cleared flag and the hidden screen must all
// be done when the forced close returns. The plain cancel path would still be fading.
TEST_F(DialogTest, ForcedCancelHidesAtOnce) {
    showTwo();
    box.ForceCloseDialogWithCancelCallback();
    EXPECT_EQ(reports.list, (std::vector<Report>{{false, true, 0}}));
    EXPECT_FALSE(box.showingDialog());
    EXPECT_FALSE(dialog.dialogScreenCanvasGroup->activeInHierarchy());
}

TEST_F(DialogTest, CancelButtonShowsOnlyWhenAsked) {
    box.Show("A", "B", "Y", "N", record(), false, false, false);
    EXPECT_FALSE(dialog.cancelButton->node().isActive());
    // Without this the showTwo below would be dropped, and the check would look at the buttons of
    // the first dialog.
    box.ForceCloseDialogWithCancelCallback();
    showTwo();
    EXPECT_TRUE(dialog.cancelButton->node().isActive());
}

TEST_F(DialogTest, AutoCloseHidesTheDialogAfterTwoSecondsWithoutItsButton) {
    // The dialog closes between 1.95 and 2.05 s even though 5.0f is passed, so that argument does
    // not set the auto-close time.
    box.Show("Saved", "Your name was saved", "OK", record(), false, true, 5.0f);
    EXPECT_FALSE(dialog.okButton->node().isActive());
    advance(1.95);
    EXPECT_TRUE(box.showingDialog());
    advance(0.1);
    EXPECT_FALSE(box.showingDialog());
    // Closing by itself is not an answer: the callback is not called, not even as a cancel.
    EXPECT_TRUE(reports.list.empty());
}

TEST_F(DialogTest, DroppedAutoCloseRequestLeavesTheShownDialogOpen) {
    showTwo();
    box.Show("Saved", "Saved", "OK", {}, false, true);
    // Three seconds is past the two-second auto-close. A timer started by the dropped request
    // would have closed the first dialog by now and lost its answer.
    advance(3.0);
    EXPECT_TRUE(box.showingDialog());
    dialog.OnYesButton();
    advance(0.6);
    EXPECT_EQ(reports.list, (std::vector<Report>{{true, false, 0}}));
}

TEST_F(DialogTest, NativeAdShowsWithTheDialogAndHidesWithIt) {
    // Cleared so that the first entry seen afterwards comes from the Show call.
    ads.calls.clear();
    box.Show("Alert", "Text", "OK", record(), true);
    EXPECT_EQ(ads.calls.front(), "ShowNativeAd");
    ads.calls.clear();
    box.ForceCloseDialogWithCancelCallback();
    EXPECT_EQ(ads.calls, std::vector<std::string>{"HideNativeAd"});
}

TEST_F(DialogTest, ButtonTapReachesTheDialogAfterTheClickDelay) {
    showTwo();
    // Lets the fade-in finish before the pointer is used, since this press goes through the node
    // tree and not straight to the dialog's method.
    advance(1.0);
    const Vec2 at = dialog.yesButton->node().worldPosition();
    tree.pointerDown(at);
    tree.pointerUp(at);
    advance(0.15);
    EXPECT_TRUE(reports.list.empty());
    // Two delays add up here, the button's own click delay and the closing fade. With the 0.15 s
    // above, the click delay has 0.25 s to pass before the fade time is counted.
    advance(0.1 + Dialog::TWEENSPEED);
    EXPECT_EQ(reports.list, (std::vector<Report>{{true, false, 0}}));
}

TEST_F(DialogTest, TitlesAreUpperCasedInEveryLanguage) {
    // Strings are UTF-8 written as bytes. An accented small letter such as C3 A8 becomes C3 88,
    // its second byte lowered by hex 20. The division sign C3 B7 sits among those letters and must
    // be left alone, and so must the sharp s, C3 9F. Its literal is split because a following e
    // would be read as another hex digit.
    struct Row {
        std::string in, out;
    };
    for (const Row& row : std::vector<Row>{
             {"Quit", "QUIT"},
             {"Param\xC3\xA8tres", "PARAM\xC3\x88TRES"},
             {"\xC3\xA9t\xC3\xA9 \xC3\xA0 5 \xC3\xB7 2", "\xC3\x89T\xC3\x89 \xC3\x80 5 \xC3\xB7 2"},
             {"Stra\xC3\x9F"
              "e",
              "STRA\xC3\x9F"
              "E"},
             {"", ""}})
        EXPECT_EQ(upperCaseText(row.in), row.out) << row.in;
}

// ---- Loading overlay

TEST_F(DialogTest, LoadingReplacesADialogWithoutItsCallback) {
    // An overlay takes the place of a dialog at once and the question goes unanswered: no Yes, no
    // No and no cancel. A caller that waits for its callback will not hear back.
    showTwo();
    box.ShowLoadingScreen("Connecting");
    EXPECT_FALSE(box.showingDialog());
    EXPECT_TRUE(box.showingLoadingScreen());
    EXPECT_FALSE(panelShown());
    EXPECT_TRUE(reports.list.empty());
    EXPECT_EQ(textOf(dialog.loadingText), "Connecting");

    box.ShowLoadingScreen("Joining");
    EXPECT_EQ(textOf(dialog.loadingText), "Joining") << "a shown overlay only takes the new text";
}

// The opposite direction: the overlay stops counting as shown immediately, but its node may need
// the following second to go inactive.
TEST_F(DialogTest, TwoButtonDialogReplacesTheLoadingOverlay) {
    box.ShowLoadingScreen("Connecting");
    showTwo();
    EXPECT_FALSE(box.showingLoadingScreen());
    EXPECT_TRUE(box.showingDialog());
    advance(1.0);
    EXPECT_FALSE(dialog.loadingScreen->activeInHierarchy());
    EXPECT_TRUE(panelShown());
}

// An overlay alone does not block a one-button request. The request takes its place, whereas an
// open dialog would have caused a drop.
TEST_F(DialogTest, OneButtonDialogIsDroppedOverALoadingOverlayOnlyWhenADialogShows) {
    box.ShowLoadingScreen("Connecting");
    box.Show("Alert", "Text", "OK", record());
    EXPECT_TRUE(box.showingDialog());
    EXPECT_FALSE(box.showingLoadingScreen());
}

TEST_F(DialogTest, BackKeyCancelsACancellableOverlayHalfASecondLater) {
    int cancelled = 0;
    box.ShowLoadingScreen("Finding players", true, [&] { ++cancelled; });
    advance(0.6);
    EXPECT_TRUE(box.OnBackKey());
    EXPECT_FALSE(box.showingLoadingScreen());
    EXPECT_TRUE(logged("HideLoading"));
    // The overlay is still visible and fading, yet it no longer takes the key, so the caller can
    // pass this second press on to something else.
    EXPECT_TRUE(box.OnBackKey() == false) << "the second back key finds no overlay";
    // The cancel callback waits for the fade: not called at 0.45 s, called once by 0.55 s, and the
    // long wait afterwards shows it is not repeated.
    advance(0.45);
    EXPECT_EQ(cancelled, 0);
    EXPECT_TRUE(dialog.loadingScreen->activeInHierarchy()) << "still fading out";
    advance(0.1);
    EXPECT_EQ(cancelled, 1);
    EXPECT_FALSE(dialog.loadingScreen->activeInHierarchy());
    advance(2.0);
    EXPECT_EQ(cancelled, 1);
}

TEST_F(DialogTest, OverlayWithoutCancelIgnoresTheBackKey) {
    int cancelled = 0;
    box.ShowLoadingScreen("Loading ad, please wait...", false, [&] { ++cancelled; });
    // The key is still reported as handled, so an overlay that cannot be cancelled also keeps it
    // from reaching whatever lies behind.
    EXPECT_TRUE(box.OnBackKey());
    advance(1.0);
    EXPECT_TRUE(box.showingLoadingScreen());
    EXPECT_EQ(cancelled, 0);
}

// The second overlay opens while the first is fading out with its callback pending. Each overlay's
// callback and hide step must stay tied to that overlay: the first is still told of its cancel,
// and its finished fade may not switch off the node the second now uses.
TEST_F(DialogTest, CancelledOverlayCallsOnlyItsOwnCallback) {
    int first = 0;
    int second = 0;
    box.ShowLoadingScreen("One", true, [&] { ++first; });
    box.OnBackKey();
    box.ShowLoadingScreen("Two", true, [&] { ++second; });
    advance(1.0);
    EXPECT_EQ(first, 1);
    EXPECT_EQ(second, 0);
    EXPECT_TRUE(box.showingLoadingScreen()) << "the old overlay's fade-out does not hide the new one";
    EXPECT_TRUE(dialog.loadingScreen->activeInHierarchy());
}

TEST_F(DialogTest, LoadingWheelTurnsWhileShownAndCanBeLeftOut) {
    box.ShowLoadingScreen("Connecting");
    advance(0.5);
    EXPECT_NE(dialog.loadingWheel->rotation(), 0.0f);
    // Needed before the next call, because an overlay that is already up takes only the new text
    // and would ignore the request to leave out the wheel.
    box.HideLoadingScreen();
    box.ShowLoadingScreen("Quiet", false, {}, false, true);
    EXPECT_FALSE(dialog.loadingWheel->isActive());
}

// Hiding an overlay that is not there must leave the dialog's state and callback alone; callers
// may do it without checking first.
TEST_F(DialogTest, HidingTheOverlayKeepsAShownDialogAnswerable) {
    showTwo();
    box.HideLoadingScreen();
    EXPECT_TRUE(box.showingDialog());
    dialog.OnYesButton();
    advance(0.6);
    EXPECT_EQ(reports.list.size(), 1u);
}

// ---- Toasts

TEST_F(DialogTest, ToastHidesAfterItsTime) {
    box.ShowToastMessage("Copied", 2.0);
    EXPECT_TRUE(dialog.toastScreen->activeInHierarchy());
    EXPECT_EQ(textOf(dialog.toastText), "Copied");
    // At 1.9 s the toast is still fully opaque; at 2.55 s the 0.5 s fade that began at 2 s is
    // over.
    advance(1.9);
    EXPECT_FLOAT_EQ(dialog.toastScreen->alpha(), 1.0f);
    advance(0.65);  // the hide starts at 2 s and fades for 0.5 s
    EXPECT_FALSE(dialog.toastScreen->activeInHierarchy());
}

TEST_F(DialogTest, LongToastWrapsInsideItsBoxAboveTheHand) {
    box.ShowToastMessage("Only two cards left in the stock! This hand is a draw: no one scores.", 3.0);
    ASSERT_NE(dialog.toastText->text(), nullptr);
    EXPECT_EQ(dialog.toastText->text()->overflow, TextOverflow::Wrap);
    // Bounds are compared in world units, so the text has to fit its box on all four sides, and
    // the box must then clear the hand below and the right edge at 1280.
    const Rect outer = dialog.toastScreen->worldBounds();
    const Rect inner = dialog.toastText->worldBounds();
    EXPECT_TRUE(inner.x >= outer.x && inner.y >= outer.y && inner.x + inner.width <= outer.x + outer.width &&
                inner.y + inner.height <= outer.y + outer.height);
    EXPECT_GE(inner.height, 2 * 30.0f);  // two lines of the body text
    EXPECT_GE(outer.y, 180.0f);          // the player's hand reaches up to about 175 units
    EXPECT_LE(outer.x + outer.width, 1280.0f);
}

// Showing a new toast cancels the old timer and starts a full one. The second toast appears at 1 s
// and lasts 2 s, so hiding begins at 3 s, and the last check at 3.55 s is past the fade.
TEST_F(DialogTest, ReplacedToastStaysUntilItsOwnTimeAfterTheReplacement) {
    box.ShowToastMessage("First", 2.0);
    advance(1.0);
    box.ShowToastMessage("Second", 2.0);
    EXPECT_EQ(textOf(dialog.toastText), "Second");
    advance(1.5);  // 2.5 s: the first toast's timer would have hidden it by now
    EXPECT_TRUE(dialog.toastScreen->activeInHierarchy());
    EXPECT_FLOAT_EQ(dialog.toastScreen->alpha(), 1.0f);
    advance(0.45);  // 2.95 s
    EXPECT_FLOAT_EQ(dialog.toastScreen->alpha(), 1.0f);
    advance(0.6);  // hide began at 3 s
    EXPECT_FALSE(dialog.toastScreen->activeInHierarchy());
}

// Toasts are independent of dialogs in both directions: showing one is not blocked by an open
// dialog, and even a forced close leaves it on screen.
TEST_F(DialogTest, ToastShowsAlongADialog) {
    showTwo();
    box.ShowToastMessage("Hello", 3.0);
    EXPECT_TRUE(box.showingDialog());
    box.ForceCloseDialogWithCancelCallback();
    EXPECT_TRUE(dialog.toastScreen->activeInHierarchy());
}

// ---- A layer that cannot be made

TEST_F(UiTest, TemplateWithoutADialogMakesEveryCallDoNothing) {
    Node& host = dialogLayer.createChild("Broken");
    int made = 0;
    // The factory hands back a node with no dialog on it and counts how often it is asked, so the
    // test can see whether later calls try again.
    auto& broken = host.addComponent<DialogBox>(env, [&made] {
        ++made;
        return std::make_unique<Node>("NotADialog");
    });
    Reports reports;
    broken.Show("A", "B", "OK", reports.callback(client->scheduler));
    EXPECT_TRUE(logged("No message box found"));
    EXPECT_FALSE(broken.showingDialog());
    broken.ShowLoadingScreen("Wait");
    broken.ShowToastMessage("Toast", 1);
    EXPECT_FALSE(broken.showingLoadingScreen());
    EXPECT_EQ(broken.messageBox(), nullptr);
    EXPECT_EQ(made, 1) << "the template is forgotten after the first failure";
    // The unusable node is not left behind under the host, and the callback of the refused dialog
    // stays uncalled.
    EXPECT_EQ(host.childCount(), 0u);
    EXPECT_TRUE(reports.list.empty());
}

}  // namespace
}  // namespace gr::LumoUiFramework
