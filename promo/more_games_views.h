// The more-games views over MG_Events: the More Games window's grid (UIMoreGamesPanel), a row of icon
// buttons made from a template (CreateIcons), a button that shows a more-games object once its icons are
// there (OpenMoreGamesObj) and the menu button's badge and icon (MG_OpenButton). Every icon opens its game's
// store link, and only a web address is opened.
#pragma once

#include <functional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "platform/event.h"
#include "platform/geometry.h"
#include "platform/scene/component.h"
#include "promo/mg_more_games.h"

namespace gr {

class Node;

namespace LumoUiFramework {
class DialogBox;
class UIController;
class UrlOpener;
struct UIEnvironment;
}  // namespace LumoUiFramework

struct MoreGamesViewServices {
    LumoUiFramework::UIEnvironment& env;
    MG_Events& events;
    LumoUiFramework::UrlOpener* urlOpener = nullptr;
    std::function<void(std::string_view)> log;
};

// Opens a store link when it is an http or https address; false otherwise.
bool openStoreLink(LumoUiFramework::UrlOpener* opener, const std::string& link);

// The More Games window's content: a loading overlay while the list is read, then one icon per game.
class UIMoreGamesPanel final : public Component {
public:
    static constexpr int kColumns = 5;
    static constexpr float kCell = 150;
    static constexpr float kIcon = 128;

    UIMoreGamesPanel(MoreGamesViewServices services, LumoUiFramework::DialogBox* dialogs,
                     std::function<void()> closeWindow)
        : services_(std::move(services)), dialogs_(dialogs), closeWindow_(std::move(closeWindow)) {}

    Node* grid = nullptr;  // the items' parent; its top left cell is the first
    // The games shown, in order.
    const std::vector<std::string>& shown() const { return shown_; }

    void OnLoadIconComplete(const MG_Data& data);

protected:
    void onEnable() override;
    void onDisable() override;

private:
    MoreGamesViewServices services_;
    LumoUiFramework::DialogBox* dialogs_;
    std::function<void()> closeWindow_;
    std::vector<std::string> shown_;
    std::vector<Node*> items_;  // the icon of each shown game, owned by grid
    Subscription iconsDone_;
};

// Icon buttons laid in a row after iconTemplate (which stays hidden), one per new game with a picture.
class CreateIcons final : public Component {
public:
    CreateIcons(MoreGamesViewServices services, Node* templateNode)
        : iconTemplate(templateNode), services_(std::move(services)) {}

    Node* const iconTemplate;
    float spacing = 12;
    const std::vector<std::string>& created() const { return created_; }

protected:
    void onAttach() override;

private:
    void OnLoadIconComplete(const MG_Data& data);

    MoreGamesViewServices services_;
    std::vector<std::string> created_;
};

// A button that shows moreGamesObj; its loader hides once the icons were created.
class OpenMoreGamesObj final : public Component {
public:
    OpenMoreGamesObj(MoreGamesViewServices services, Node* loaderNode, Node* objectNode)
        : loader(loaderNode), moreGamesObj(objectNode), services_(std::move(services)) {}

    Node* const loader;
    Node* const moreGamesObj;

    void OnPress();
    // Asks the module to read with icons; logs "Data read complete: " + the result.
    void ManualReadData();

protected:
    void onAttach() override;

private:
    MoreGamesViewServices services_;
};

// The menu's More Games button: a badge the remote settings switch on, and the picture of the game the
// settings name.
class MG_OpenButton final : public Component {
public:
    MG_OpenButton(MG_Events& events, Node* badgeNode, Node* pictureNode)
        : badge(badgeNode), picture(pictureNode), events_(events) {}

    Node* const badge;
    Node* const picture;
    const std::string& iconId() const { return iconId_; }

protected:
    void onAttach() override;

private:
    MG_Events& events_;
    std::string iconId_;
};

// Builds the More Games window (UIWindows::MoreGamesWindow) under root for the menu's controller.
UIMoreGamesPanel& BuildMoreGamesWindow(LumoUiFramework::UIController& controller, Node& root,
                                       MoreGamesViewServices services);

}  // namespace gr
