/*
 * Runs a prize wheel with one free turn per waiting period and optional turns paid in coins.
 * Turning draws the winning sector and the final angle at once; the per-frame update then only
 * plays the rotation towards that angle, pays the reward on arrival, and keeps the buttons and
 * countdown current. The time of the last free turn lives in the preference store as local-time
 * ticks, so the wait carries over between runs. The coin display keeps its own balance, changed
 * before the player record, so that updates caused by the wheel can be told from outside ones.
 * Init must run before the first turn, since it loads that balance and the due time.
 */
#include "ui/menu/fortune_wheel_manager.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <ctime>
#include <optional>
#include <string>

#include "app/context.h"
#include "platform/scene/node.h"
#include "platform/scheduler.h"
#include "ui/dialog_box.h"
#include "ui/menu/menu_services.h"
#include "ui/ui_controller.h"
#include "ui/ui_environment.h"

namespace gr::LumoUiFramework {

namespace {
// A tick is 100 nanoseconds, so ten million make one second.
constexpr std::int64_t kTicksPerSecond = 10'000'000;
// Ticks from 0001-01-01 to 1970-01-01.
constexpr std::int64_t kUnixEpochTicks = 621'355'968'000'000'000;
}  // namespace

// Seconds to add to UTC for local time at the given moment, daylight saving included. A failed
// conversion gives 0, which treats local time as UTC.
std::int64_t FortuneWheelManager::systemLocalOffset(WallTime at) {
    const std::time_t t = std::chrono::system_clock::to_time_t(at);
    std::tm local{};
    if (localtime_r(&t, &local) == nullptr) return 0;
    return static_cast<std::int64_t>(local.tm_gmtoff);
}

FortuneWheelManager::FortuneWheelManager(UIEnvironment& environment, ClientContext& context,
                                         DialogBox* dialogs, MenuAds* ads, LocalOffset localOffset)
    : env_(environment),
      context_(context),
      dialogs_(dialogs),
      ads_(ads),
      localOffset_(std::move(localOffset)) {
    // From here Update runs with the scheduler's frames, even before Init and while the window is
    // hidden, so it has to cope with null nodes.
    update_ = env_.scheduler.onUpdate(lifetime_, UpdateOrder::Late, [this](double dt) { Update(dt); });
}

WallTime FortuneWheelManager::now() const {
    return env_.scheduler.wallNow();
}

// Counts local time, not UTC: one second after the 1970 epoch with an offset of 3600 gives the
// epoch constant plus 10,000,000 plus 36,000,000,000.
std::int64_t FortuneWheelManager::ToTicks(WallTime t, std::int64_t localOffsetSeconds) {
    const auto sinceEpoch =
        std::chrono::duration_cast<std::chrono::nanoseconds>(t.time_since_epoch()).count();
    return kUnixEpochTicks + sinceEpoch / 100 + localOffsetSeconds * kTicksPerSecond;
}

// The inverse of ToTicks, provided the same offset is passed; anything finer than 100 nanoseconds
// is already lost.
WallTime FortuneWheelManager::FromTicks(std::int64_t ticks, std::int64_t localOffsetSeconds) {
    const std::int64_t unixTicks = ticks - kUnixEpochTicks - localOffsetSeconds * kTicksPerSecond;
    return WallTime(
        std::chrono::duration_cast<WallTime::duration>(std::chrono::nanoseconds(unixTicks * 100)));
}

// Accepts only a complete decimal number: from_chars stops at the first foreign character, so
// "12x" leaves ptr short of the end and is refused.
std::optional<std::int64_t> FortuneWheelManager::ParseTicks(std::string_view text) {
    std::int64_t value = 0;
    const char* end = text.data() + text.size();
    const auto [ptr, ec] = std::from_chars(text.data(), end, value);
    // Dates before year 1 or past year 9999 are no tick count this store ever wrote.
    if (text.empty() || ec != std::errc() || ptr != end || value < 0 || value > 3'155'378'975'999'999'999)
        return std::nullopt;
    return value;
}

// Works in whole degrees: with 8 sectors each step is 45, so index 3 gives 135.
int FortuneWheelManager::SectorAngle(int sectorCount, int index) {
    if (sectorCount <= 0) return 0;
    return (360 / sectorCount) * index;
}

// Walks the running sum of the weights until it reaches the drawn number. With weights 10, 20, 30
// the draw is 1 to 59: 10 gives sector 0, 11 gives sector 1 and 31 gives sector 2. No weights give
// -1, which is not a valid index.
int FortuneWheelManager::DrawSector(const std::vector<int>& weights, Random& random) {
    if (weights.empty()) return -1;
    int sum = 0;
    for (int w : weights) sum += w;
    // Uniform in [1, sum - 1]; range's upper bound is exclusive.
    const int r = random.range(1, sum);
    int running = 0;
    for (std::size_t i = 0; i < weights.size(); ++i) {
        running += weights[i];
        if (r <= running) return static_cast<int>(i);
    }
    return 0;
}

// Eases with 6p^5 - 15p^4 + 10p^3, whose speed is zero at both ends, so the wheel starts and stops
// softly. Halfway, p = 0.5 gives 0.125 * 4 = 0.5 of the way. Expects t between 0 and kSpinTime;
// beyond that the curve leaves the 0 to 1 range.
float FortuneWheelManager::RotationAt(float startAngle, float finalAngle, double t) {
    const double p = t / kSpinTime;
    const double s = p * p * p * (6 * p * p - 15 * p + 10);
    return static_cast<float>(startAngle + (finalAngle - startAngle) * s);
}

// No text means the wait is over, which Update takes as the free turn being available. For example
// 90061 seconds reads 25:01:01.
std::optional<std::string> FortuneWheelManager::RemainingText(std::chrono::seconds remaining) {
    const long long total = remaining.count();
    if (total <= 0) return std::nullopt;
    // Whole hours, so a period longer than a day counts down correctly rather than wrapping.
    const long long hours = total / 3600;
    const long long minutes = (total / 60) % 60;
    const long long seconds = total % 60;
    char text[32];
    std::snprintf(text, sizeof text, "%02lld:%02lld:%02lld", hours, minutes, seconds);
    return std::string(text);
}

// Adds the waiting period to the stored time of the last free turn. With no stored time, or one
// that doesn't parse, the period counts from now, so the player waits a full period.
void FortuneWheelManager::computeNextFreeTime() {
    PreferenceStore& store = context_.PlayerPreference.store();
    WallTime last = now();
    if (store.hasKey(kLastFreeTurnTimeTicks)) {
        const std::string text = store.getString(kLastFreeTurnTimeTicks);
        if (auto ticks = ParseTicks(text))
            last = FromTicks(*ticks, localOffset_(now()));
        else
            env_.game.Log("FortuneWheelManager bad " + std::string(kLastFreeTurnTimeTicks) + " " + text);
    }
    _nextFreeTurnTime = last + std::chrono::hours(TimerMaxHours) + std::chrono::minutes(TimerMaxMinutes) +
                        std::chrono::seconds(TimerMaxSeconds);
}

void FortuneWheelManager::storeFreeTurnNow() {
    // One reading serves both the ticks and the offset, so the two belong to the same moment.
    const WallTime t = now();
    context_.PlayerPreference.store().setString(kLastFreeTurnTimeTicks,
                                                std::to_string(ToTicks(t, localOffset_(t))));
}

bool FortuneWheelManager::freeSpinIsReady() const {
    return now() >= _nextFreeTurnTime;
}

void FortuneWheelManager::Init() {
    _isReady = true;
    // Equal amounts mean there is no change to count up or down when the menu opens.
    _currentCoinsAmount = _previousCoinsAmount = context_.PlayerProfile.totalCoins();
    setText(CurrentCoinsText, std::to_string(_currentCoinsAmount));
    for (const auto& sector : Sectors) setText(sector.ValueTextObject, std::to_string(sector.RewardValue));
    setText(PaidTurnCostText, std::to_string(TurnCost));
    if (IsFreeTurnEnabled) {
        computeNextFreeTime();
        // Without a stored turn the first wait starts now. Storing it keeps that start, so a later
        // Init continues the same wait instead of beginning another.
        if (!context_.PlayerPreference.store().hasKey(kLastFreeTurnTimeTicks)) storeFreeTurnNow();
        _isFreeTurnAvailable = freeSpinIsReady();
    } else if (NextTurnTimerWrapper != nullptr) {
        NextTurnTimerWrapper->setActive(false);
    }
    const auto seconds = [](WallTime t) {
        return std::to_string(std::chrono::duration_cast<std::chrono::seconds>(t.time_since_epoch()).count());
    };
    env_.game.Log("DateTime.Now " + seconds(now()) + " _nextFreeTurnTime " + seconds(_nextFreeTurnTime) +
                  " " + (freeSpinIsReady() ? "True" : "False"));
}

void FortuneWheelManager::ShowPanel() {
    env_.game.Log("FortuneWheelManager Show Daily Rewards");
    _isReady = true;
    if (uiController != nullptr) uiController->ShowWindow(UIWindows::DailyRewardWindow);
}

void FortuneWheelManager::ClosePanel() {
    env_.game.Log("FortuneWheelManager Hide Daily Rewards");
    if (uiController != nullptr) uiController->HideWindow(UIWindows::DailyRewardWindow);
}

void FortuneWheelManager::ResetTimer() {
    context_.PlayerPreference.store().deleteKey(kLastFreeTurnTimeTicks);
    ShowPanel();
}

// With no window assigned the wheel counts as visible, so the countdown still runs.
bool FortuneWheelManager::windowVisible() const {
    return fortuneWheelWindow == nullptr || fortuneWheelWindow->activeInHierarchy();
}

void FortuneWheelManager::showButton(Node* button, bool shown, bool enabled,
                                     const std::string& enabledPicture, const std::string& disabledPicture) {
    if (button == nullptr) return;
    button->setActive(shown);
    button->setInputEnabled(enabled);
    PictureContent picture;
    // Starts from the current picture so that only the image name changes and its other settings
    // stay.
    if (const PictureContent* old = button->picture()) picture = *old;
    picture.picture = enabled ? enabledPicture : disabledPicture;
    button->setContent(picture);
}

// This and the next three report what the last Update decided, the same values it gave the
// buttons.
bool FortuneWheelManager::freeButtonShown() const {
    return freeShown_;
}
bool FortuneWheelManager::paidButtonShown() const {
    return paidShown_;
}
bool FortuneWheelManager::freeButtonEnabled() const {
    return freeEnabled_;
}
bool FortuneWheelManager::paidButtonEnabled() const {
    return paidEnabled_;
}

// Picks one button to show: the free one when a free turn is due, else the paid one if paid turns
// are enabled, else the free one disabled while the player waits. The buttons are set before the
// countdown is refreshed, so a turn falling due in this call reaches them in the next one.
void FortuneWheelManager::Update(double dt) {
    if (_isFreeTurnAvailable) {
        freeShown_ = freeEnabled_ = true;
        paidShown_ = paidEnabled_ = false;
    } else if (IsPaidTurnEnabled) {
        freeShown_ = freeEnabled_ = false;
        paidShown_ = true;
        paidEnabled_ = !_isStarted && _currentCoinsAmount >= TurnCost;
    } else {
        freeShown_ = true;
        freeEnabled_ = false;
        paidShown_ = paidEnabled_ = false;
    }
    showButton(FreeTurnButton, freeShown_, freeEnabled_, FreeTurnButtonEnabled, FreeTurnButtonDisabled);
    showButton(PaidTurnButton, paidShown_, paidEnabled_, PaidTurnButtonEnabled, PaidTurnButtonDisabled);

    if (IsFreeTurnEnabled && windowVisible()) {
        std::optional<std::string> text;
        // The cast drops fractions, so the turn opens once less than one whole second remains. An
        // available turn skips the calculation and stays available until TurnWheel uses it.
        if (!_isFreeTurnAvailable)
            text = RemainingText(std::chrono::duration_cast<std::chrono::seconds>(_nextFreeTurnTime - now()));
        _isFreeTurnAvailable = !text;
        // A turn already due when the window opens reads READY too, never an old countdown.
        setText(NextFreeTurnTimerText, text ? *text : env_.game.GetLocTxt(LKeys::READY));
    }

    if (!_isStarted) return;
    double t = _currentLerpRotationTime + dt;
    const bool atFinal = Circle != nullptr && Circle->rotation() == _finalAngle;
    if (t > kSpinTime || atFinal) {
        // A long frame can overshoot the spin time; the clamp and the exact final angle make the
        // wheel rest on its sector regardless of frame length.
        t = kSpinTime;
        _currentLerpRotationTime = t;
        if (Circle != nullptr) Circle->setRotation(_finalAngle);
        // The wheel takes no new turn until this delay has passed, although the spin itself has
        // ended.
        env_.scheduler.invoke(lifetime_, "ResetSpin", kResetSpinDelay, [this] { _isReady = true; });
        _isStarted = false;
        // Drops the full turns, so the next spin starts from the same visible position: 1935
        // becomes 135.
        _startAngle = std::fmod(_finalAngle, 360.0f);
        if (_finalSector >= 0 && _finalSector < static_cast<int>(Sectors.size())) {
            const FortuneWheelSector& sector = Sectors[static_cast<std::size_t>(_finalSector)];
            // A sector's own callback replaces the coin reward, so such a sector must pay out
            // whatever it promises itself.
            if (sector.RewardCallback)
                sector.RewardCallback();
            else
                RewardCoins(sector.RewardValue);
        }
        env_.scheduler.invoke(lifetime_, "HideDelta", kDeltaTextTime, [this] {
            if (DeltaCoinsText != nullptr) DeltaCoinsText->setActive(false);
        });
        return;
    }
    _currentLerpRotationTime = t;
    if (Circle != nullptr) Circle->setRotation(RotationAt(_startAngle, _finalAngle, t));
}

// A due free turn goes first, so coins aren't spent while one is waiting. A player short of coins
// gets an alert, and closing it leads to the video offer.
void FortuneWheelManager::TurnWheelButtonClick() {
    env_.sound(AudioClips::ButtonTap);
    if (_isFreeTurnAvailable) {
        TurnWheelForFree();
        return;
    }
    if (!IsPaidTurnEnabled) return;
    if (_currentCoinsAmount >= TurnCost) {
        TurnWheelForCoins();
        return;
    }
    env_.game.Log("TurnWheelButtonClick No enough coins ");
    if (dialogs_ == nullptr) return;
    const Game& game = env_.game;
    dialogs_->Show(game.GetLocTxt(LKeys::ALERT), game.GetLocTxt(LKeys::NOTENOUGHCOINS),
                   game.GetLocTxt(LKeys::OK), [this, alive = lifetime_.watch()](bool, bool) {
                       if (alive.alive()) offerVideo();
                   });
}

void FortuneWheelManager::offerVideo() {
    // Checked before asking, so the player isn't offered a video that can't be played.
    if (ads_ == nullptr || !ads_->rewardVideoReady() || dialogs_ == nullptr || !playRewardVideo) return;
    const Game& game = env_.game;
    dialogs_->Show(
        game.GetLocTxt(LKeys::FREECOINS), game.GetLocTxt(LKeys::CHANCETOEARNCOINS),
        game.GetLocTxt(LKeys::GET), game.GetLocTxt(LKeys::LATER),
        [this, alive = lifetime_.watch()](bool get, bool) {
            // The free-coins flow pays for the video; the display follows through OnBalanceChanged.
            if (alive.alive() && get && playRewardVideo) playRewardVideo();
        },
        false, false, false);
}

// Fixes the outcome of the spin up front and charges for it; Update pays the reward at the end. A
// wheel that isn't ready or has no sectors returns before anything is charged or stored.
void FortuneWheelManager::TurnWheel(bool isFree) {
    env_.game.Log(std::string("TurnWheel isReady ") + (_isReady ? "True" : "False"));
    if (!_isReady || Sectors.empty()) return;
    _currentLerpRotationTime = 0;
    std::vector<int> weights;
    weights.reserve(Sectors.size());
    for (const auto& s : Sectors) weights.push_back(s.Probability);
    _finalSector = DrawSector(weights, env_.random);
    // The angle uses the sector after the drawn one: with 8 sectors, drawing sector 2 gives 3 * 45
    // = 135, before the extra turns are added.
    const int angle = SectorAngle(static_cast<int>(Sectors.size()), _finalSector + 1);
    _finalAngle = static_cast<float>(angle) + kExtraTurns;
    _isStarted = true;
    _isReady = false;
    _previousCoinsAmount = _currentCoinsAmount;
    if (isFree) {
        // Storing must come first, since computeNextFreeTime reads the stored time to set the next
        // wait.
        storeFreeTurnNow();
        computeNextFreeTime();
        _isFreeTurnAvailable = false;
        return;
    }
    // The display's balance drops before the record's. From 500 with a cost of 100 it is already
    // 400 when the record reports 400, so OnBalanceChanged ignores it; in the other order an
    // immediate report would make the cost count twice here.
    _currentCoinsAmount -= TurnCost;
    context_.PlayerProfile.SubtractCoins(TurnCost);
    showDelta("-" + std::to_string(TurnCost));
    env_.scheduler.invoke(lifetime_, "HideDelta", kDeltaTextTime, [this] {
        if (DeltaCoinsText != nullptr) DeltaCoinsText->setActive(false);
    });
    countCoins();
}

// Keeps the same order as a paid turn, with the display's balance first and the player record
// last, so the resulting update isn't counted again.
void FortuneWheelManager::RewardCoins(int awardCoins) {
    env_.game.Log("RewardCoins " + std::to_string(awardCoins));
    _previousCoinsAmount = _currentCoinsAmount;
    _currentCoinsAmount += awardCoins;
    showDelta("+" + std::to_string(awardCoins));
    countCoins();
    context_.PlayerProfile.AddCoins(awardCoins);
}

void FortuneWheelManager::OnBalanceChanged(int balance) {
    // The wheel's own turns change the display first, so their own updates arrive already counted.
    if (balance == _currentCoinsAmount) return;
    _previousCoinsAmount = _currentCoinsAmount;
    _currentCoinsAmount = balance;
    countCoins();
}

void FortuneWheelManager::showDelta(const std::string& text) {
    if (DeltaCoinsText == nullptr) return;
    DeltaCoinsText->setActive(true);
    setText(DeltaCoinsText, text);
}

void FortuneWheelManager::countCoins() {
    // Stops a count still running, or two tweens would write different numbers to the same label.
    countTween_.kill();
    const float from = static_cast<float>(_previousCoinsAmount);
    const float to = static_cast<float>(_currentCoinsAmount);
    countTween_ = env_.scheduler.tween<float>(
        lifetime_, from, to, kCoinCountTime, Ease::Linear,
        [this](float v) { setText(CurrentCoinsText, std::to_string(static_cast<int>(v))); },
        [this] { setText(CurrentCoinsText, std::to_string(_currentCoinsAmount)); });
}

void FortuneWheelManager::setText(Node* node, const std::string& text) const {
    if (node == nullptr) return;
    TextContent content;
    if (const TextContent* old = node->text()) {
        if (old->text == text) return;  // the timer is written every frame
        // Keeps the label's other text settings, replacing only the string.
        content = *old;
    }
    content.text = text;
    node->setContent(content);
}

}  // namespace gr::LumoUiFramework
