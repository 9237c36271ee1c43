// The new-version check of the lobby and the main menu: the room service admits only players of one game
// version, so a build older than the published one asks the player to update instead of starting a table.
// The published version is the backend's title data value (Game::photonRemoteGameVersion; negative while
// unknown, which lets play go on).
#pragma once

#include <functional>
#include <string>

#include "app/context.h"
#include "table/lobby/lobby_ports.h"

namespace gr {

class NewVersionCheck final : public LobbySession {
public:
    // showDialog(title, text, yes, no, onAnswer(yes)); openUrl opens the store page.
    using ShowDialog = std::function<void(const std::string&, const std::string&, const std::string&,
                                          const std::string&, std::function<void(bool)>)>;
    using OpenUrl = std::function<void(const std::string&)>;

    NewVersionCheck(ClientContext& context, ShowDialog showDialog, OpenUrl openUrl)
        : ctx_(context), showDialog_(std::move(showDialog)), openUrl_(std::move(openUrl)) {}

    // True when the build is older than the published version: the update dialog is shown and play must
    // not start.
    bool CheckIfNewVersionAvailable() override;
    // The store page of the application's identifier.
    std::string storePage() const;

private:
    ClientContext& ctx_;
    ShowDialog showDialog_;
    OpenUrl openUrl_;
};

}  // namespace gr
