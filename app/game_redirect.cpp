/*
 * Acts on the two remote switches by showing dialogs whose buttons open the store.
 * GameRedirectSystem parses its configuration text, stores the result in its public fields and, if
 * the game is suspended with a target, offers that target's page. VersionGate compares two version
 * numbers and offers the game's own page. Both build the address with storeDetailsUrl and do
 * without a dialog or link when the dialogs, the opener or the store host are absent. Their dialog
 * callbacks hold this, so each object must outlive its open dialog.
 */
#include "app/game_redirect.h"

#include <utility>

#include "app/app_dialogs.h"
#include "app/game.h"
#include "platform/json.h"
#include "platform/scheduler.h"

namespace gr {
namespace {

const char* flag(bool v) {
    return v ? "True" : "False";
}

// Spelled out as ASCII ranges, so the result does not depend on the locale as isalnum would.
bool unreserved(unsigned char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' ||
           c == '.' || c == '_' || c == '~';
}

}  // namespace

std::string storeDetailsUrl(std::string_view storeHost, std::string_view appId) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string url = std::string(storeHost) + "/store/apps/details?id=";
    for (const char ch : appId) {
        // The byte must be unsigned before it is split into hex digits, as a negative char would
        // index outside the table. For example '&' is 0x26 and becomes "%26".
        const auto c = static_cast<unsigned char>(ch);
        if (unreserved(c)) {
            url += ch;
        } else {
            url += '%';
            url += kHex[c >> 4];
            url += kHex[c & 0xF];
        }
    }
    return url;
}

RedirectConfig parseRedirectConfig(std::string_view json) {
    RedirectConfig config;
    const JsonResult parsed = parseJson(json);
    // Each early return hands back the defaults, in which suspended is false, so unusable text
    // never starts a redirect.
    if (!parsed) return config;
    const nlohmann::json* android = getObject(*parsed.value, "android");
    if (android == nullptr) return config;
    config.suspended = getBool(*android, "suspended");
    config.forceupdate = getBool(*android, "forceupdate");
    config.targetapp = getString(*android, "targetapp");
    return config;
}

GameRedirectSystem::GameRedirectSystem(Game& game, Scheduler& scheduler, AppDialogs* dialogs, OpenUrl openUrl,
                                       std::string storeHost)
    : game_(game),
      scheduler_(scheduler),
      dialogs_(dialogs),
      openUrl_(std::move(openUrl)),
      storeHost_(std::move(storeHost)) {}

void GameRedirectSystem::Init(const std::string& configText) {
    if (configText.empty()) return;
    ProcessJson(configText);
}

void GameRedirectSystem::ProcessJson(const std::string& jsonText) {
    const RedirectConfig config = parseRedirectConfig(jsonText);
    // Stored before anything is shown, because DownloadNow reads the target and onBackKey reads
    // the forced flag later on.
    targetAppID = config.targetapp;
    suspended = config.suspended;
    forceupdate = config.forceupdate;
    game_.Log("Redirect: redirectconfig " + jsonText);
    game_.Log("Redirect: targetplaystoreid " + targetAppID);
    game_.Log(std::string("Redirect: suspended ") + flag(suspended));
    game_.Log(std::string("Redirect: forceupdate ") + flag(forceupdate));
    // A suspension without a target is ignored, as there would be no page to send the player to.
    // forceupdate has no effect on the dialog unless suspended is set as well.
    if (!suspended || targetAppID.empty()) return;
    // Raised ahead of the dialogs check, so the flag reports a pending redirect even when nothing
    // can be shown.
    showingRedirectDilaog = true;
    if (dialogs_ == nullptr) return;
    const std::string title = game_.GetLocTxt(LKeys::UPDATEGAMETITLE);
    const std::string body = game_.GetLocTxt(LKeys::DOWNLOADMESSAGE);
    const std::string download = game_.GetLocTxt(LKeys::DOWNLOAD);
    if (forceupdate) {
        // Kept open: every press, and the back key's close, goes to the store; the game stays behind it.
        dialogs_->showOneButton(title, body, download, [this](bool, bool) { DownloadNow(); }, true);
        return;
    }
    dialogs_->showTwoButton(title, body, download, game_.GetLocTxt(LKeys::LATER),
                            [this](bool response, bool didCancel) {
                                // Only a plain press of the download button opens the store; a
                                // cancelled dialog counts as later, whatever the response says.
                                if (response && !didCancel)
                                    DownloadNow();
                                else
                                    DownloadLater();
                            });
}

void GameRedirectSystem::DownloadNow() {
    showingRedirectDilaog = false;
    // The flag above drops even if no page opens. Calling an empty std::function would throw,
    // hence the test.
    if (openUrl_ && !storeHost_.empty()) openUrl_(storeDetailsUrl(storeHost_, targetAppID));
}

void GameRedirectSystem::DownloadLater() {
    showingRedirectDilaog = false;
}

void GameRedirectSystem::HandleBackButton() {
    showingRedirectDilaog = false;
}

void GameRedirectSystem::onBackKey() {
    // A forced redirect keeps its flag raised, since its dialog stays open.
    if (forceupdate) return;
    // Cancelling by the same name first keeps one run pending, so quick presses restart the delay
    // instead of queueing up.
    scheduler_.cancelInvoke(lifetime_, "HandleBackButton");
    scheduler_.invoke(lifetime_, "HandleBackButton", kBackKeyDelay, [this] { HandleBackButton(); });
}

VersionGate::VersionGate(Game& game, AppDialogs* dialogs, OpenUrl openUrl, std::string storeHost,
                         std::string ownAppId)
    : game_(game),
      dialogs_(dialogs),
      openUrl_(std::move(openUrl)),
      storeHost_(std::move(storeHost)),
      ownAppId_(std::move(ownAppId)) {}

bool VersionGate::CheckIfNewVersionAvailable() {
    const int remote = game_.photonRemoteGameVersion;
    // Negative means the published version is not known yet, so 0 is the lowest value that gets
    // compared.
    if (remote < 0) return false;
    const int installed = game_.currentGameData().gameVersion;
    game_.Log("Update Game Version: " + std::to_string(remote) +
              " Current Game Version: " + std::to_string(installed));
    // Strictly older only: installed 3 against published 5 asks for the update, while equal
    // versions or a newer installed copy stay silent.
    const bool newer = installed < remote;
    if (newer && dialogs_ != nullptr) {
        dialogs_->showTwoButton(game_.GetLocTxt(LKeys::ALERT), game_.GetLocTxt(LKeys::UPDATEGAME),
                                game_.GetLocTxt(LKeys::UPDATE), game_.GetLocTxt(LKeys::CLOSE),
                                [this](bool update, bool didCancel) {
                                    if (update && !didCancel && openUrl_ && !storeHost_.empty())
                                        openUrl_(storeDetailsUrl(storeHost_, ownAppId_));
                                });
    }
    // The answer does not depend on the dialog: it is true for a newer version even when none
    // could be shown, and it does not wait for the player's choice.
    return newer;
}

}  // namespace gr
