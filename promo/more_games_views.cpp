/*
 * Shows the games as icon buttons that open their store links, in a window's grid or in a row
 * beside a template node. Views and module meet only through MG_Events: a view asks for a read,
 * and the games come back to every subscriber when an icon load ends. That event can come
 * repeatedly, so the grid and the row each remember the ids they have shown and add just the new
 * ones. A press on an icon ends in openStoreLink, which checks the address first.
 */
#include "promo/more_games_views.h"

#include <algorithm>

#include "app/game.h"
#include "platform/scene/node.h"
#include "ui/dialog_box.h"
#include "ui/menu/menu_services.h"
#include "ui/ui_button.h"
#include "ui/ui_controller.h"
#include "ui/ui_environment.h"
#include "ui/ui_localized_text.h"
#include "ui/ui_window.h"

namespace gr {

namespace {

bool contains(const std::vector<std::string>& list, const std::string& id) {
    return std::find(list.begin(), list.end(), id) != list.end();
}

// One icon that opens the game's store link.
Node& iconButton(const MoreGamesViewServices& s, Node& parent, const std::string& id,
                 const std::string& sprite, const std::string& link, Vec2 pos, Vec2 size) {
    Node& n = parent.createChild("Game_" + id);
    n.setPosition(pos);
    n.setSize(size);
    n.setContent(PictureContent{sprite, {}, Color::white()});
    n.setRaycastTarget(true);
    auto& b = n.addComponent<LumoUiFramework::UIButton>(s.env, nullptr);
    // The opener and the link are captured by value, because the string passed in may be a
    // temporary that is gone long before the button is pressed.
    b.onButtonPressAction.push_back([opener = s.urlOpener, link] { openStoreLink(opener, link); });
    return n;
}

}  // namespace

bool openStoreLink(LumoUiFramework::UrlOpener* opener, const std::string& link) {
    // The link comes from a document read over the network, so anything httpUrlProblem objects to
    // is refused before it reaches the opener. False means that nothing was opened.
    if (opener == nullptr || httpUrlProblem(link)) return false;
    return opener->OpenURL(link);
}

// --- UIMoreGamesPanel ---

void UIMoreGamesPanel::onEnable() {
    // Subscribing comes before the request below, so a load that ends during that call is not
    // missed. The subscription is kept in a member so that onDisable can end it.
    iconsDone_ =
        services_.events.onLoadIconComplete.subscribe([this](const MG_Data& d) { OnLoadIconComplete(d); });
    // Shown before the read is asked for, since OnLoadIconComplete is what hides it; in the other
    // order a load that ended at once would leave it standing.
    if (dialogs_ != nullptr)
        dialogs_->ShowLoadingScreen(services_.env.game.GetLocTxt(LKeys::PLEASEWAIT), true, [this] {
            if (closeWindow_) closeWindow_();
        });
    // No result function is passed: the panel waits for the icon event, and true asks for the
    // icons to be loaded after the read.
    services_.events.ReadStoreData({}, true);
}

void UIMoreGamesPanel::onDisable() {
    iconsDone_.reset();
}

// Adds buttons for games that have become showable, then places all the buttons again, since a
// larger count shifts the centred block.
void UIMoreGamesPanel::OnLoadIconComplete(const MG_Data& data) {
    if (services_.log) services_.log("Process " + std::to_string(data.GameStoreLink.size()));
    if (dialogs_ != nullptr) dialogs_->HideLoadingScreen();
    if (grid == nullptr) return;
    for (const auto& [id, address] : data.IconsPath) {
        const auto sprite = data.IconsSprite.find(id);
        // A game without a picture is not recorded in shown_, so a later event can still add it.
        if (sprite == data.IconsSprite.end() || contains(shown_, id)) continue;
        const std::string* link = findGame(data.GameStoreLink, id);
        // items_ and shown_ grow together, so an index means the same game in both. The empty
        // position is a placeholder until the loop below sets the real one.
        items_.push_back(&iconButton(services_, *grid, id, sprite->second,
                                     link != nullptr ? *link : std::string(), {}, {kIcon, kIcon}));
        shown_.push_back(id);
    }
    // Rows of kColumns, the whole block centred in the grid.
    const int count = static_cast<int>(shown_.size());
    // Rounds up. If kColumns were 4, 6 games would give (6 + 3) / 4 = 2 rows.
    const int rows = (count + kColumns - 1) / kColumns;
    for (int index = 0; index < count; ++index) {
        Node* item = items_[static_cast<std::size_t>(index)];
        // The last row may be shorter and is centred by its own length: with 4 columns and 6
        // games, index 4 has inRow 2 and col 0 - 0.5 = -0.5, and index 5 has 0.5.
        const int inRow = std::min(kColumns, count - (index / kColumns) * kColumns);
        const float col = static_cast<float>(index % kColumns) - static_cast<float>(inRow - 1) / 2.0f;
        const float row = static_cast<float>(index / kColumns) - static_cast<float>(rows - 1) / 2.0f;
        // The row is negated so that the first row gets the largest y and stands at the top.
        item->setPosition({col * kCell, -row * kCell});
    }
}

// --- CreateIcons ---

void CreateIcons::onAttach() {
    // The template stays hidden; it only lends its parent, size and position to the buttons.
    if (iconTemplate != nullptr) iconTemplate->setActive(false);
    services_.events.onLoadIconComplete.subscribe(lifetime(),
                                                  [this](const MG_Data& d) { OnLoadIconComplete(d); });
}

void CreateIcons::OnLoadIconComplete(const MG_Data& data) {
    Node* parent = iconTemplate != nullptr ? iconTemplate->parent() : &node();
    const Vec2 size = iconTemplate != nullptr ? iconTemplate->size() : Vec2{96, 96};
    const Vec2 start = iconTemplate != nullptr ? iconTemplate->position() : Vec2{};
    for (const auto& [id, address] : data.IconsPath) {
        const auto sprite = data.IconsSprite.find(id);
        if (sprite == data.IconsSprite.end() || contains(created_, id)) continue;
        const std::string* link = findGame(data.GameStoreLink, id);
        const float step = size.x + spacing;
        // The + 1 starts the row one step right of the template: with width 96, spacing 8 and
        // start.x 0, the buttons stand at 104, 208 and so on. created_ grows only afterwards, so
        // its size counts the buttons already placed.
        iconButton(services_, *parent, id, sprite->second, link != nullptr ? *link : std::string(),
                   {start.x + step * static_cast<float>(created_.size() + 1), start.y}, size);
        created_.push_back(id);
    }
    // Raised even when this round added no button, so that OpenMoreGamesObj hides its loader in
    // that case too.
    services_.events.OnIconsCreated.raise();
}

// --- OpenMoreGamesObj ---

void OpenMoreGamesObj::onAttach() {
    services_.events.OnIconsCreated.subscribe(lifetime(), [this] {
        if (loader != nullptr) loader->setActive(false);
    });
    // The button is optional; on a node without one, nothing here connects a press to OnPress.
    if (auto* b = node().getComponent<LumoUiFramework::UIButton>())
        b->onButtonPress.subscribe(lifetime(), [this] { OnPress(); });
}

void OpenMoreGamesObj::OnPress() {
    if (moreGamesObj != nullptr) moreGamesObj->setActive(true);
}

void OpenMoreGamesObj::ManualReadData() {
    services_.events.ReadStoreData(
        [log = services_.log](bool result) {
            // The log function was copied into the lambda, so the answer can arrive after this
            // view is gone.
            if (log) log(std::string("Data read complete: ") + (result ? "True" : "False"));
        },
        true);
}

// --- MG_OpenButton ---

void MG_OpenButton::onAttach() {
    // Both start hidden: the badge waits for the settings, the picture for a finished icon load.
    if (badge != nullptr) badge->setActive(false);
    if (picture != nullptr) picture->setActive(false);
    events_.onSettingsReadComplete.subscribe(
        lifetime(), [this](bool showBadge, const std::string& iconId, const std::vector<std::string>&) {
            if (badge != nullptr) badge->setActive(showBadge);
            // Only remembered here. The picture is set when an icon load ends, with the id known
            // at that moment, so the settings have to arrive before that event.
            iconId_ = iconId;
        });
    events_.onLoadIconComplete.subscribe(lifetime(), [this](const MG_Data& data) {
        const auto sprite = data.IconsSprite.find(iconId_);
        // With no icon id set, or no picture loaded for it, the node stays as it was.
        if (picture == nullptr || iconId_.empty() || sprite == data.IconsSprite.end()) return;
        picture->setContent(PictureContent{sprite->second, {}, Color::white()});
        picture->setActive(true);
    });
}

// --- the window ---

UIMoreGamesPanel& BuildMoreGamesWindow(LumoUiFramework::UIController& controller, Node& root,
                                       MoreGamesViewServices services) {
    static constexpr Vec2 kSize{860, 560};
    LumoUiFramework::UIWindow& window = controller.createWindow(root, UIWindows::MoreGamesWindow, kSize);
    Node& w = window.node();
    Node& panel = w.createChild("Panel");
    panel.setSize(kSize);
    panel.setContent(PictureContent{"ui/window", {}, Color::white()});
    LumoUiFramework::UIEnvironment& env = services.env;
    Node& title = w.createChild("Title");
    // Positions count from the window's centre: 560 / 2 - 36 = 244 puts the title 36 below the top
    // edge.
    title.setPosition({0, kSize.y / 2 - 36});
    title.setSize({kSize.x - 120, 48});
    TextContent t;
    t.text = env.game.GetLocTxt(LKeys::MOREGAMES);
    t.font = "DejaVuSans";
    t.fontSize = 34;
    t.hAlign = HAlign::Center;
    title.setContent(t);
    title.addComponent<UILocalizedText>(env.game, LKeys::MOREGAMES);
    Node& close = w.createChild("CloseButton");
    close.setPosition({kSize.x / 2 - 36, kSize.y / 2 - 36});
    close.setSize({56, 56});
    close.setContent(PictureContent{"icon/close", {}, Color::white()});
    close.setRaycastTarget(true);
    // The controller is captured by reference, here and in the panel's close function below, so it
    // must outlive the window.
    close.addComponent<LumoUiFramework::UIButton>(env, nullptr).onButtonPressAction.push_back([&controller] {
        controller.HideWindow(UIWindows::MoreGamesWindow);
    });
    Node& grid = w.createChild("Grid");
    grid.setPosition({0, -20});
    // Room for two full rows; the panel's layout works from kCell and kColumns and does not read
    // this size.
    grid.setSize({UIMoreGamesPanel::kCell * UIMoreGamesPanel::kColumns, 2 * UIMoreGamesPanel::kCell});
    // services is moved into the panel, so it must not be used below this line.
    auto& p = w.addComponent<UIMoreGamesPanel>(std::move(services), controller.dialogBox(), [&controller] {
        controller.HideWindow(UIWindows::MoreGamesWindow);
    });
    // The panel adds no icons while grid is null, so it has to be set before the first icon event
    // arrives.
    p.grid = &grid;
    return p;
}

}  // namespace gr
