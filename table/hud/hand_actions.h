// The helpers beside the local hand: sort (the table's own hand sort), arrange (the hand reordered into
// its least-deadwood arrangement) and hint (a mark on the card worth throwing, or on the pile when its top
// card is worth taking). Their labels follow the language; texts the localization table lacks come from
// the built-in rows below, so the buttons are labelled in every language the game ships.
#pragma once

#include <string>
#include <string_view>

#include "platform/event.h"
#include "platform/geometry.h"
#include "platform/scene/component.h"

namespace gr {
class GameScene;
class Localization;
class Node;
class Scheduler;

// The label of a helper button by key ("SORT", "ARRANGE", "HINT", see kActionTextKeys) in the current
// language, from the localization table.
std::string handActionText(const Localization& localization, std::string_view key);

// A label that shows handActionText of its key and follows language changes.
class HandActionLabel : public Component {
public:
    HandActionLabel(Localization& localization, std::string key);
    void refresh();
    const std::string& key() const { return key_; }

protected:
    void onEnable() override;
    void onDisable() override;

private:
    Localization& localization_;
    std::string key_;
    Subscription languageChanged_;
};

class HandActions : public Component {
public:
    static constexpr double kHintTime = 2.0;

    explicit HandActions(Scheduler& scheduler) : scheduler_(scheduler) {}

    // The table whose local hand the buttons work on (nullptr: none; the buttons then do nothing).
    void setTable(GameScene* table);
    // The mark the hint places (a node of the HUD, hidden until a hint).
    Node* hintMark = nullptr;

    // Sorts the hand as the deal does; refused while the cards are dealt or one is dragged.
    bool onSortTap();
    // Number of drags the arrangement took.
    int onArrangeTap();
    // Shows the mark for kHintTime; false when there is nothing to suggest.
    bool onHintTap();

private:
    GameScene* table() const;
    void showMark(Node& target);

    Scheduler& scheduler_;
    GameScene* table_ = nullptr;
    LifetimeWatch tableAlive_;
};

}  // namespace gr
