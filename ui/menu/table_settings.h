// The settings screen's table switches (four-colour deck, large cards, animation speed) and the lobby's
// computer level, kept in the preferences. Their words are rows of the localization table named by the
// keys in app/lkeys.h and follow language changes.
#pragma once

#include <functional>
#include <string>

#include "app/player_preference.h"
#include "platform/localization.h"
#include "platform/scene/component.h"
#include "platform/scene/node.h"

namespace gr {

// Makes `label` (a text node) show words() now and again whenever it is shown or the language changes.
void followWords(Node& label, Localization& localization, std::function<std::string()> words);

// The three switches of the settings screen: each tick mark shows its setting; the speed label names the
// current speed. Refreshed whenever the screen is shown.
class TableSettingsSwitches final : public Component {
public:
    TableSettingsSwitches(PlayerPreference& prefs, Node& fourColourTick, Node& largeCardsTick,
                          Node& speedTick)
        : prefs_(prefs),
          fourColourTick_(fourColourTick),
          largeCardsTick_(largeCardsTick),
          speedTick_(speedTick) {}

    void ToggleFourColourDeck();
    void ToggleLargeCards();
    void ToggleAnimationSpeed();
    void Refresh();

protected:
    void onEnable() override { Refresh(); }

private:
    PlayerPreference& prefs_;
    Node& fourColourTick_;
    Node& largeCardsTick_;
    Node& speedTick_;
};

// "Computer: Strong" in the current language.
std::string computerLevelText(const Localization& localization, ComputerLevel level);
// The next level after `level`, wrapping from Expert to Basic.
ComputerLevel nextComputerLevel(ComputerLevel level);

}  // namespace gr
