/*
 * Keeps the player's progress records, turns them into JSON and back, and decides when they are
 * written. Stored text enters through LoadAchievementsData, which adopts the parsed records or,
 * when none come out, has zero-step ones built from the definitions and saved. Saving runs the
 * other way, from data_ to text to the save callback, and only while the login callback says yes.
 * Only loading and creating change data_.
 */
#include "app/achievements.h"

#include <utility>

#include "app/game.h"
#include "platform/json.h"

namespace gr {

// Each row fills Achievement by position: id, title, steps, coins, picture. So win5games asks for
// 5 steps and carries 250 coins. The ids are copied into the saved records, so renaming one leaves
// the old name in progress already stored.
std::vector<Achievement> builtInAchievements() {
    return {
        {"play1game", "Play your first game", 1, 100, "achievement_play"},
        {"play25games", "Play 25 games", 25, 500, "achievement_play"},
        {"play50games", "Play 50 games", 50, 1000, "achievement_play"},
        {"win5games", "Win 5 games", 5, 250, "achievement_win"},
        {"win10games", "Win 10 games", 10, 500, "achievement_win"},
        {"win20games", "Win 20 games", 20, 1000, "achievement_win"},
        {"score2000xp", "Reach 2000 XP", 2000, 250, "achievement_xp"},
        {"score5000xp", "Reach 5000 XP", 5000, 500, "achievement_xp"},
        {"score10000xp", "Reach 10000 XP", 10000, 1000, "achievement_xp"},
        {"add1friend", "Follow a friend", 1, 100, "achievement_friend"},
        {"add10friends", "Follow 10 friends", 10, 500, "achievement_friend"},
        {"add25friends", "Follow 25 friends", 25, 1000, "achievement_friend"},
        {"rateus", "Rate the game", 1, 100, "achievement_rate"},
        {"likefacebookpage", "Visit our page", 1, 100, "achievement_social"},
        {"shareonfacebook", "Share the game", 1, 100, "achievement_social"},
        {"loginwithfacebook", "Sign in with a social account", 1, 100, "achievement_social"},
    };
}

std::string achievementsToJson(const AchievementsData& data) {
    // ordered_json keeps insertion order, while the plain json type would sort the keys and put
    // completed before completedSteps. Starting from an explicit array makes an empty list come
    // out as [] instead of null.
    nlohmann::ordered_json list = nlohmann::ordered_json::array();
    for (const AchievementData& a : data.achievements) {
        nlohmann::ordered_json item;
        item["achievementID"] = a.achievementID;
        item["completedSteps"] = a.completedSteps;
        item["stepsToComplete"] = a.stepsToComplete;
        item["completed"] = a.completed;
        list.push_back(std::move(item));
    }
    nlohmann::ordered_json root;
    root["achievements"] = std::move(list);
    return dumpJson(root);
}

AchievementsData achievementsFromJson(std::string_view json) {
    AchievementsData data;
    const JsonResult parsed = parseJson(json);
    // An array, a number or null at the root ends here as well as malformed text.
    if (!parsed || !parsed.value->is_object()) return data;
    for (const nlohmann::json& item : getArray(*parsed.value, "achievements")) {
        if (!item.is_object()) continue;
        // The braces fill AchievementData by position, so this order must follow the struct's
        // members.
        data.achievements.push_back({getString(item, "achievementID"), getInt(item, "completedSteps"),
                                     getInt(item, "stepsToComplete"), getBool(item, "completed")});
    }
    return data;
}

AchievementsHandler::AchievementsHandler(Game& game, std::vector<Achievement> definitions,
                                         std::function<bool()> loggedIn, Save save)
    : game_(game), definitions_(std::move(definitions)), loggedIn_(std::move(loggedIn)), save_(std::move(save)) {}

void AchievementsHandler::LoadAchievementsData(std::string_view json) {
    game_.Log("AchievementsManager LoadAchievementsData");
    AchievementsData parsed = achievementsFromJson(json);
    // Unreadable text and a list without objects, such as [1,2], both lead here. Creating also
    // saves, so during a login the fresh records are handed over in place of the stored text.
    if (parsed.achievements.empty()) {
        CreateNewAchievementsData();
        return;
    }
    data_ = std::move(parsed);
}

void AchievementsHandler::CreateNewAchievementsData() {
    game_.Log("AchievementsManager CreateNewAchievementsData");
    // Without this a second call would append another set of records after the first.
    data_.achievements.clear();
    for (const Achievement& a : definitions_)
        data_.achievements.push_back({a.achievementID, 0, a.stepsToComplete, false});
    SaveAchievementsData();
}

void AchievementsHandler::SaveAchievementsData() {
    // An empty std::function throws when called, so its presence is tested first. The same goes
    // for save_ below.
    if (!loggedIn_ || !loggedIn_()) return;
    const std::string text = achievementsToJson(data_);
    if (!text.empty() && save_) save_(text);
    game_.Log("SaveAchievementsData \n" + text);
}

void AchievementsHandler::IncrementAchievement(std::string_view, int) {}

void AchievementsHandler::MarkAchievementAsCompleted(std::string_view) {}

void AchievementsHandler::OnApplicationPause(bool paused) {
    if (paused) SaveAchievementsData();
}

}  // namespace gr
