// The achievement definitions of the build and the player's progress on each, kept in the backend user
// data "achievements" as JSON. Reports of progress are accepted and change nothing: the records are made
// with zero steps and stay so; loading, creating and saving work.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/event.h"

namespace gr {

class Game;

struct Achievement {
    std::string achievementID;
    std::string achievementTitle;
    int stepsToComplete = 1;
    int completionReward = 0;  // coins
    std::string icon;          // picture name
};

struct AchievementData {
    std::string achievementID;
    int completedSteps = 0;
    int stepsToComplete = 0;
    bool completed = false;
    friend bool operator==(const AchievementData&, const AchievementData&) = default;
};

struct AchievementsData {
    std::vector<AchievementData> achievements;
    friend bool operator==(const AchievementsData&, const AchievementsData&) = default;
};

// The build's definitions: one per id the game reports.
std::vector<Achievement> builtInAchievements();

// {"achievements":[{"achievementID":..,"completedSteps":..,"stepsToComplete":..,"completed":..}]}, the
// members in that order.
std::string achievementsToJson(const AchievementsData& data);
// The stored form read back; malformed text, or elements that are not objects, are skipped (an element's
// missing member reads as empty / 0 / false). Empty when the text is not a JSON object.
AchievementsData achievementsFromJson(std::string_view json);

class AchievementsHandler {
  public:
    // Writes the JSON text to the private user data "achievements".
    using Save = std::function<void(const std::string& json)>;

    // loggedIn reads the backend session flag; nothing is saved without it.
    AchievementsHandler(Game& game, std::vector<Achievement> definitions, std::function<bool()> loggedIn,
                        Save save);

    // The stored value, when it exists and is not empty. Without at least one record in it the progress is
    // made anew (and saved).
    void LoadAchievementsData(std::string_view json);
    // One record per definition, in definition order, no steps done; then saved.
    void CreateNewAchievementsData();
    void SaveAchievementsData();
    // Accepted; no effect.
    void IncrementAchievement(std::string_view achievementName, int count);
    void MarkAchievementAsCompleted(std::string_view achievementName);
    // Going to the background saves.
    void OnApplicationPause(bool paused);

    const std::vector<Achievement>& achievements() const { return definitions_; }
    const AchievementsData& achievementsData() const { return data_; }

    // Never raised: reporting does not complete anything.
    Event<const Achievement&> onAchievementComplete;

  private:
    Game& game_;
    std::vector<Achievement> definitions_;
    std::function<bool()> loggedIn_;
    Save save_;
    AchievementsData data_;
};

}  // namespace gr
