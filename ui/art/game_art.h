// The game's pictures by name, drawn by our own code the first time each is asked for and kept until the
// renderer has its texture and releases them (or for the life of the source). ui/art/README.md lists the names. One GameArt belongs to one client (it caches, so
// it is not shared between contexts).
#pragma once

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/picture.h"

namespace gr {

class GameArt final : public PictureSource {
public:
    const Image* picture(std::string_view name) override;
    // The canonical name (the name itself when it names nothing).
    std::string pictureKey(std::string_view name) override;
    // Lets the pixels go: every picture here is made again from its name alone.
    void release(std::string_view name) override;

    // The canonical name `name` stands for ("card_D12" and "card/q,d," both give "card/D12"), or nullopt
    // when it names nothing this source can draw.
    static std::optional<std::string> canonicalName(std::string_view name);
    // Every canonical name of the fixed set (the timer ring's steps and aliases are not listed).
    static std::vector<std::string> allNames();

    // Draws every picture of allNames() not yet made, so nothing is drawn mid-game, spread over `threads`
    // threads (1: all on the caller's); returns how many of the set are ready.
    int prepareAll(int threads = 1);
    std::size_t cachedCount() const { return cache_.size(); }

private:
    std::map<std::string, Image, std::less<>> cache_;
};

// Draws the picture of a canonical name; nullopt for an unknown one.
std::optional<Image> makePicture(std::string_view canonical);

}  // namespace gr
