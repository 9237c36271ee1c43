// The social network link. It offers no sign-in, sharing or invitations through a social network (those
// operations are the points the screens call, and do nothing); what it does is download the avatar pictures
// shown from a web address, keep the friends picked for an invitation, and check the network before
// sharing.
//
// Pictures come over the client's HTTP seam (http and https only, the answer on the scheduler) and are
// decoded behind the picture decoder; a file that is not a PNG or JPEG, that is larger than the limits in
// bytes or pixels, or that does not arrive in time is refused with a reason and a log line.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "app/context.h"
#include "platform/http_client.h"
#include "platform/lifetime.h"
#include "platform/picture.h"

namespace gr {

class AppDialogs;

struct PictureLoadSettings {
    PictureLimits limits{std::size_t{1} << 20, 1024, 1024};
    double timeoutSeconds = 10.0;
    int minWidth = 9;  // narrower pictures are placeholders, not avatars
};

class FacebookManager {
public:
    // (success, the picture, the reason when there is none)
    using ImageCallback = std::function<void(bool success, const Image* picture, const std::string& error)>;

    FacebookManager(ClientContext& context, HttpClient& http, const PictureDecoder& decoder,
                    PictureLoadSettings settings = {});
    FacebookManager(const FacebookManager&) = delete;
    FacebookManager& operator=(const FacebookManager&) = delete;

    // Downloads and decodes the picture at url; the answer comes in a later frame (at once only for an
    // address that is refused). forcePull has no effect.
    void LoadImage(const std::string& url, ImageCallback callback, bool forcePull = false);

    void OnPlayerSelected(bool selected, const std::string& id);
    void GetInvitableFriends(const std::function<void(bool, const std::vector<std::string>*)>& callback);
    // Without a connection: the no-connection dialog; with one, nothing, and callback is not called.
    void Share(AppDialogs* dialogs, const std::function<void(bool)>& callback);
    void InviteSelected(const std::function<void(bool)>&) {}
    void InviteAll(const std::vector<std::string>&) {}
    void InviteToPlayGames() {}
    void SendNotification(const std::string&, const std::string&) {}
    void ShareScreenshot() {}
    void LogInWithPublishPermissions() {}
    void GetProfileInfo() {}
    void GetAccessToken() {}
    void LogOut() {}

    std::string appAccessToken;
    std::string facebookID;
    std::string facebookFullName;
    std::vector<std::string> friendsToInvite;
    std::string facebookFirstName() const;
    bool isLoggedIn() const { return false; }

private:
    void refuse(const std::string& url, const std::string& why, const ImageCallback& callback) const;

    ClientContext& ctx_;
    HttpClient& http_;
    const PictureDecoder& decoder_;
    PictureLoadSettings settings_;
    Lifetime lifetime_;
};

}  // namespace gr
