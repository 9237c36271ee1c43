/*
 * Fetches avatar pictures and keeps the list of picked friends. LoadImage takes a picture through
 * a chain of checks (address, HTTP status, picture header, pixel size, decoding, smallest width),
 * and the first one that fails ends the load with a reason for the callback. The other operations
 * work at once on the manager's own fields or the client context, without a request.
 */
#include "backend/facebook_manager.h"

#include <algorithm>
#include <span>

#include "app/app_dialogs.h"

namespace gr {

FacebookManager::FacebookManager(ClientContext& context, HttpClient& http, const PictureDecoder& decoder,
                                 PictureLoadSettings settings)
    : ctx_(context), http_(http), decoder_(decoder), settings_(settings) {}

void FacebookManager::refuse(const std::string& url, const std::string& why, const ImageCallback& callback) const {
    ctx_.logger.log("LoadImage error " + why + " URL " + url);
    if (callback) callback(false, nullptr, why);
}

void FacebookManager::LoadImage(const std::string& url, ImageCallback callback, bool /*forcePull*/) {
    if (url.empty() || httpUrlProblem(url)) {
        ctx_.logger.log("Invalid Avatar URI " + url);
        if (callback) callback(false, nullptr, "Invalid Avatar url");
        return;
    }
    HttpClientRequest request;
    request.url = url;
    request.maxResponseBytes = settings_.limits.maxBytes;
    request.timeoutSeconds = settings_.timeoutSeconds;
    // The request is tied to lifetime_ because the handler uses this when the answer comes in.
    http_.send(lifetime_, std::move(request), [this, url, callback = std::move(callback)](HttpClientResult r) {
        if (!r) return refuse(url, r.error.text(), callback);
        if (!r.response->success()) return refuse(url, "HTTP " + std::to_string(r.response->status), callback);
        const auto& body = r.response->body;
        const std::span<const std::uint8_t> bytes(reinterpret_cast<const std::uint8_t*>(body.data()), body.size());
        // The announced size is checked before anything is decoded.
        const auto header = peekPictureHeader(bytes);
        if (!header) return refuse(url, "not a picture", callback);
        // The limits themselves are allowed: with the default of 1024, a width of 1024 passes and
        // 1025 is refused.
        if (header->size.width > settings_.limits.maxWidth || header->size.height > settings_.limits.maxHeight)
            return refuse(url, "picture too large", callback);
        DecodedPicture decoded = decoder_.decode(bytes, settings_.limits);
        if (!decoded.ok()) return refuse(url, decoded.error, callback);
        ctx_.logger.log("LoadImage " + std::to_string(decoded.image->width) + " URL " + url);
        // With the default minWidth of 9, a picture 8 wide fails here and one 9 wide is delivered.
        if (decoded.image->width < settings_.minWidth) {
            if (callback) callback(false, nullptr, "Facebook image download failed");
            return;
        }
        // The picture is a local of this handler, so the pointer is good only during the callback;
        // a receiver that wants to keep it must copy the image.
        if (callback) callback(true, &*decoded.image, "");
    });
}

// Keeps each id at most once, in the order of picking: picking a listed id again, or dropping one
// that is not listed, changes nothing.
void FacebookManager::OnPlayerSelected(bool selected, const std::string& id) {
    auto it = std::find(friendsToInvite.begin(), friendsToInvite.end(), id);
    if (selected && it == friendsToInvite.end()) friendsToInvite.push_back(id);
    if (!selected && it != friendsToInvite.end()) friendsToInvite.erase(it);
    ctx_.Game.Log("OnPlayerSelected " + std::to_string(friendsToInvite.size()));
}

void FacebookManager::GetInvitableFriends(const std::function<void(bool, const std::vector<std::string>*)>& callback) {
    if (callback) callback(false, nullptr);
}

void FacebookManager::Share(AppDialogs* dialogs, const std::function<void(bool)>& /*callback*/) {
    if (ctx_.network.isReachable() || dialogs == nullptr) return;
    dialogs->showOneButton(ctx_.Game.GetLocTxt(LKeys::NONET), ctx_.Game.GetLocTxt(LKeys::CHECKCONNECTION),
                           ctx_.Game.GetLocTxt(LKeys::OK), {});
}

std::string FacebookManager::facebookFirstName() const {
    const auto start = facebookFullName.find_first_not_of(" \t\n");
    // An empty or blank name has no first word and gives an empty string.
    if (start == std::string::npos) return {};
    const auto end = facebookFullName.find_first_of(" \t\n", start);
    // "  Jane Doe" has start 2 and end 6, which gives "Jane"; a single word has no end and is
    // taken to the end of the string.
    return facebookFullName.substr(start, end == std::string::npos ? std::string::npos : end - start);
}

}  // namespace gr
