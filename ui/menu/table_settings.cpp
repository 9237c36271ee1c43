/*
 * Flips the table preferences, keeps the settings screen in step with them, and supplies the
 * computer level's words and order. Each toggle writes its preference first and then calls
 * Refresh, which reads all three settings back, so the ticks show what the preferences hold.
 */
#include "ui/menu/table_settings.h"

#include "ui/ui_localized_text.h"
#include "ui/ui_text.h"

namespace gr {

void followWords(Node& label, Localization& localization, std::function<std::string()> words) {
    // Must come before words is moved into the component's function below.
    if (TextContent* t = label.text()) t->text = words();
    // A label whose style keeps code's own words would never take these.
    if (auto* style = label.getComponent<UIText>()) style->overrideLocalization = false;
    // The shown key is only nominal: the words come from the function.
    label.addComponent<UILocalizedText>(
        localization, [words = std::move(words)](LKeys) { return words(); }, LKeys::SETTINGS);
}

void TableSettingsSwitches::ToggleFourColourDeck() {
    prefs_.setFourColourDeck(!prefs_.fourColourDeck());
    Refresh();
}

void TableSettingsSwitches::ToggleLargeCards() {
    prefs_.setLargeCards(!prefs_.largeCards());
    Refresh();
}

void TableSettingsSwitches::ToggleAnimationSpeed() {
    // Only Fast is tested: it turns to Normal, and a different value turns to Fast.
    prefs_.setAnimationSpeed(prefs_.animationSpeed() == AnimationSpeed::Fast ? AnimationSpeed::Normal
                                                                             : AnimationSpeed::Fast);
    Refresh();
}

void TableSettingsSwitches::Refresh() {
    fourColourTick_.setActive(prefs_.fourColourDeck());
    largeCardsTick_.setActive(prefs_.largeCards());
    speedTick_.setActive(prefs_.animationSpeed() == AnimationSpeed::Fast);
    // The speed label is found as "Label" under the tick's parent. Its words depend on the speed
    // as well as the language, so they are fetched again here.
    if (Node* button = speedTick_.parent())
        if (Node* label = button->find("Label"))
            if (auto* words = label->getComponent<UILocalizedText>()) words->OnLanguageChange();
}

std::string computerLevelText(const Localization& localization, ComputerLevel level) {
    // The level's number indexes kLevelNameKeys, so that table must follow the enum's order.
    return localization.text(kComputerLevelKey) + ": " +
           localization.text(kLevelNameKeys[static_cast<std::size_t>(level)]);
}

ComputerLevel nextComputerLevel(ComputerLevel level) {
    switch (level) {
        case ComputerLevel::Basic:
            return ComputerLevel::Strong;
        case ComputerLevel::Strong:
            return ComputerLevel::Expert;
        case ComputerLevel::Expert:
            return ComputerLevel::Basic;
    }
    // Reached only by a value outside the three named levels.
    return ComputerLevel::Basic;
}

}  // namespace gr
