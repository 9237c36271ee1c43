// The daily fortune wheel: a free turn every TimerMax period (counted from "LastFreeTurnTimeTicks" in the
// local store) and paid turns for TurnCost coins. A turn draws a sector by weight, spins five extra
// rounds onto it with a smoothstep curve over 4 s and pays the sector's reward into the player record.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/clock.h"
#include "platform/event.h"
#include "platform/lifetime.h"
#include "platform/tween.h"

namespace gr {
class ClientContext;
class Node;
class Random;
}  // namespace gr

namespace gr::LumoUiFramework {

struct UIEnvironment;
class DialogBox;
class MenuAds;
class UIController;

struct FortuneWheelSector {
    Node* ValueTextObject = nullptr;
    int RewardValue = 0;
    int Probability = 1;
    // Run when the wheel stops on this sector; empty: RewardCoins(RewardValue).
    std::function<void()> RewardCallback;
};

class FortuneWheelManager {
public:
    static constexpr std::string_view kLastFreeTurnTimeTicks = "LastFreeTurnTimeTicks";
    static constexpr double kSpinTime = 4.0;
    static constexpr double kResetSpinDelay = 2.0;
    static constexpr double kDeltaTextTime = 1.5;
    static constexpr double kCoinCountTime = 0.5;
    static constexpr float kExtraTurns = 1800.0f;

    // Local time's offset from UTC in seconds at a moment (the tick count is of local time).
    using LocalOffset = std::function<std::int64_t(WallTime)>;
    static std::int64_t systemLocalOffset(WallTime at);

    // All borrowed; dialogs and ads may be null (then no dialog shows and no video is offered).
    FortuneWheelManager(UIEnvironment& environment, ClientContext& context, DialogBox* dialogs, MenuAds* ads,
                        LocalOffset localOffset = systemLocalOffset);
    FortuneWheelManager(const FortuneWheelManager&) = delete;
    FortuneWheelManager& operator=(const FortuneWheelManager&) = delete;

    // The page nodes (any may be null).
    Node* PaidTurnButton = nullptr;
    Node* FreeTurnButton = nullptr;
    Node* Circle = nullptr;
    Node* DeltaCoinsText = nullptr;
    Node* CurrentCoinsText = nullptr;
    Node* NextTurnTimerWrapper = nullptr;
    Node* NextFreeTurnTimerText = nullptr;
    // The paid button's price, written from TurnCost when the wheel opens (may be null).
    Node* PaidTurnCostText = nullptr;
    std::string PaidTurnButtonEnabled = "ui/button_green";
    std::string PaidTurnButtonDisabled = "ui/button_grey";
    std::string FreeTurnButtonEnabled = "ui/button_orange";
    std::string FreeTurnButtonDisabled = "ui/button_grey";
    UIController* uiController = nullptr;
    Node* fortuneWheelWindow = nullptr;
    // Plays the rewarded video the wheel offers when a paid turn cannot be afforded, with the reward of
    // the menu's free-coins flow (set by the menu; empty: the offer is not made).
    std::function<void()> playRewardVideo;

    // Build settings.
    int TurnCost = 250;
    std::vector<FortuneWheelSector> Sectors;
    int TimerMaxHours = 24;
    int TimerMaxMinutes = 0;
    int TimerMaxSeconds = 0;
    bool IsPaidTurnEnabled = true;
    bool IsFreeTurnEnabled = true;

    // State.
    bool _isStarted = false;
    bool _isReady = true;
    bool _isFreeTurnAvailable = false;
    float _startAngle = 0;
    float _finalAngle = 0;
    double _currentLerpRotationTime = 0;
    int _currentCoinsAmount = 0;
    int _previousCoinsAmount = 0;
    WallTime _nextFreeTurnTime{};
    int _finalSector = -1;  // index into Sectors

    void Init();
    void ShowPanel();
    void ClosePanel();
    void TurnWheelButtonClick();
    void TurnWheelForFree() { TurnWheel(true); }
    void TurnWheelForCoins() { TurnWheel(false); }
    void TurnWheel(bool isFree);
    void RewardCoins(int awardCoins);
    // The player's balance changed: a change the wheel did not make itself (a video's coins, the header's
    // coin updates) is counted onto the display as a spin's change is, and decides the paid button.
    void OnBalanceChanged(int balance);
    // Forgets the last free turn and shows the wheel.
    void ResetTimer();
    bool freeSpinIsReady() const;
    // Which button shows and whether it takes presses, as the last frame set them.
    bool freeButtonShown() const;
    bool paidButtonShown() const;
    bool freeButtonEnabled() const;
    bool paidButtonEnabled() const;

    // The frame's work (registered as a late update): buttons, countdown, rotation.
    void Update(double dt);

    // --- The rules, on their own ---
    // Sector i (1-based) of n: (360 / n, whole-number division) × i.
    static int SectorAngle(int sectorCount, int index);
    // r uniform in [1, sum − 1] (1 when the sum is below 3); the first sector whose running weight sum
    // reaches r, the first sector when none does. -1 for no sectors.
    static int DrawSector(const std::vector<int>& weights, Random& random);
    // start + (final − start) × s(t / 4), s(p) = p³(6p² − 15p + 10).
    static float RotationAt(float startAngle, float finalAngle, double t);
    // "{0:00}:{1:00}:{2:00}" of the remaining time's hours, minutes and seconds; none when all three are 0
    // (or the time has passed).
    static std::optional<std::string> RemainingText(std::chrono::seconds remaining);
    // 100-ns ticks since 0001-01-01 of the local date and time, and back. Bad text gives none.
    static std::int64_t ToTicks(WallTime t, std::int64_t localOffsetSeconds);
    static WallTime FromTicks(std::int64_t ticks, std::int64_t localOffsetSeconds);
    static std::optional<std::int64_t> ParseTicks(std::string_view text);

private:
    WallTime now() const;
    void computeNextFreeTime();
    void storeFreeTurnNow();
    void showDelta(const std::string& text);
    void countCoins();
    void offerVideo();
    void setText(Node* node, const std::string& text) const;
    void showButton(Node* button, bool shown, bool enabled, const std::string& enabledPicture,
                    const std::string& disabledPicture);
    bool windowVisible() const;

    UIEnvironment& env_;
    ClientContext& context_;
    DialogBox* dialogs_;
    MenuAds* ads_;
    LocalOffset localOffset_;
    bool freeShown_ = false, paidShown_ = false, freeEnabled_ = false, paidEnabled_ = false;
    TweenHandle countTween_;
    Lifetime lifetime_;
    Subscription update_;
};

}  // namespace gr::LumoUiFramework
