/*
 * Compares the build's version with the published one and, when the build is older, offers a
 * dialog whose yes answer opens the store page.
 */
#include "session/version_check.h"

namespace gr {

bool NewVersionCheck::CheckIfNewVersionAvailable() {
    const int remote = ctx_.Game.photonRemoteGameVersion;
    if (remote < 0) return false;
    if (ctx_.currentGameData().gameVersion >= remote) return false;
    if (showDialog_) {
        // The page and the opener are copied into the answer's callback, so it does not need this
        // object when the player answers.
        const std::string page = storePage();
        OpenUrl open = openUrl_;
        showDialog_(ctx_.Game.GetLocTxt(LKeys::ALERT), ctx_.Game.GetLocTxt(LKeys::UPDATEGAME),
                    ctx_.Game.GetLocTxt(LKeys::UPDATE), ctx_.Game.GetLocTxt(LKeys::CLOSE),
                    [open, page](bool update) {
                        if (update && open && !page.empty()) open(page);
                    });
    }
    return true;
}

std::string NewVersionCheck::storePage() const {
    const std::string& host = ctx_.storeHost();
    // Without a store host the page is empty, and the dialog's callback then opens nothing.
    if (host.empty()) return {};
    return host + "/store/apps/details?id=" + ctx_.currentGameData().bundleIdentifier;
}

}  // namespace gr
