/*
 * Tracks the current screen, writes diagnostic lines, decrypts ad identifiers and works out the
 * player's level. The skin's settings decide whether a line is logged and whether an identifier is
 * encrypted at all. For levels, GetPlayerLevel reads the XP through a callback, takes the level
 * and its bounds from FindMyLevel, and caches the outcome in the public fields.
 */
#include "app/game.h"

#include <algorithm>
#include <cstdint>
#include <limits>

namespace gr {

// The camera size is held by reference, so a size set later is seen by isPortrait; the optional
// passed in must outlive this object.
Game::Game(Localization& localization, Logger& logger, const NetworkReachability& network,
           const GameSkins& skins, const std::optional<Vec2>& mainCameraSize, std::function<int()> playerXP)
    : localization_(localization),
      logger_(logger),
      network_(network),
      skins_(skins),
      mainCameraSize_(mainCameraSize),
      playerXP_(std::move(playerXP)) {
    crossPromotionDataJSON = skins.currentGameData().crossPromotionData;
}

void Game::SetUIState(UIScreens screen) {
    // Both screens are stored before the event is raised, so listeners that ask for them get the
    // new state.
    prevUIScreen_ = uiScreen_;
    uiScreen_ = screen;
    Log("SetUIState " + std::string(toString(screen)));
    onUIStateChangedEvent.raise(screen);
}

std::string Game::GetLocTxt(LKeys key) const {
    return localization_.text(toString(key));
}

void Game::Log(std::string_view message, LogType, Color) const {
    if (!currentGameData().useLogs) return;
    logger_.setEnabled(true);
    std::string line = "Game_";
    line.append(message);
    logger_.log(line);
}

bool Game::isPortrait() const {
    // The height test also keeps the division below away from zero. A square display gives 1.0 and
    // counts as not portrait.
    if (!mainCameraSize_ || mainCameraSize_->y <= 0) {
        logger_.log("Set at least one camera tag as main camera in every scene");
        return false;
    }
    return mainCameraSize_->x / mainCameraSize_->y < 1.0f;
}

CryptoResult<std::string> Game::DecryptAdID(std::string_view id) const {
    if (id.empty() || !currentGameData().didEncryptAdIDs)
        return CryptoResult<std::string>::success(std::string(id));
    auto cipher = base64Decode(id);
    if (!cipher) return CryptoResult<std::string>::failure("ad identifier: " + cipher.error());
    const AdIdCipherSettings& settings = skins_.adIdCipher();
    auto material = pbkdf2HmacSha1(settings.adsDecryptKey, settings.salt, kAdIdKeyIterations, 48);
    if (!material) return CryptoResult<std::string>::failure("ad identifier: " + material.error());
    // Only a view into material, which therefore has to live until the decryption is done.
    const std::span<const std::uint8_t> keyAndIv(material.value());
    auto plain = aes256CbcDecrypt(keyAndIv.first(32), keyAndIv.subspan(32, 16), cipher.value());
    if (!plain) return CryptoResult<std::string>::failure("ad identifier: " + plain.error());
    auto text = utf16leToUtf8(plain.value());
    if (!text) return CryptoResult<std::string>::failure("ad identifier: " + text.error());
    return text;
}

// Climbs one level at a time; leaving level L costs 50 + 25 * L, so levels begin at 0, 50, 125,
// 225 and so on. For xp = 130 the loop passes 50 and 125 and stops at 225, giving level 2,
// levelMin 125 and nextLevelMax 225.
int Game::FindMyLevel(int xp, int& levelMin, int& nextLevelMax) {
    // Sums in 64 bits: the step after a level near the top of int would not fit.
    std::int64_t level = 0;
    std::int64_t reached = 0;  // experience at which `level` begins
    if (xp > 0) {
        while (reached + 50 + 25 * level <= xp) {
            reached += 50 + 25 * level;
            ++level;
        }
    }
    const std::int64_t next = reached + 50 + 25 * level;
    levelMin = static_cast<int>(reached);
    // Close to the top of int the next bound may not fit, so it is capped there.
    nextLevelMax = static_cast<int>(std::min<std::int64_t>(next, std::numeric_limits<int>::max()));
    return static_cast<int>(level);
}

void Game::GetPlayerLevel(const OnPlayerXPUpdated& callback) {
    const int xp = playerXP_ ? playerXP_() : 0;
    int levelMin = 0;
    int nextLevelMax = 0;
    const int level = FindMyLevel(xp, levelMin, nextLevelMax);
    curLevel = level;
    // Zero stands for no level seen yet, so the first non-zero level is adopted without counting
    // as a rise. After 3 was adopted, a call at level 4 reports a rise once, and the next call at
    // 4 does not.
    if (prevLevel == 0) prevLevel = curLevel;
    const bool didLevelup = prevLevel < curLevel;
    if (didLevelup) prevLevel = curLevel;
    // The cast to double comes before the division, which would otherwise drop the fraction: 130
    // XP gives (130 - 125) / (225 - 125) = 0.05.
    normalizedXP = static_cast<float>(static_cast<double>(xp - levelMin) / (nextLevelMax - levelMin));
    if (callback) callback(curLevel, normalizedXP, didLevelup);
}

}  // namespace gr
