// The pictures the promotion downloads (the house-ad banner, the more-games icons), under names of their
// own beside the game's art: the window's renderer asks one source for both. Every added picture gets a
// new name, so a renderer that keeps textures by name never shows an old picture for a new one.
#pragma once

#include <map>
#include <string>
#include <string_view>

#include "platform/picture.h"

namespace gr {

class PromoPictures final : public PictureSource {
public:
    // Names starting with kPrefix are this source's; others go to fallback when there is one.
    static constexpr std::string_view kPrefix = "promo/";

    explicit PromoPictures(PictureSource* fallback = nullptr) : fallback_(fallback) {}

    const Image* picture(std::string_view name) override;
    // Downloaded pictures cannot be made again, so they are kept; the fallback's go by its own rules.
    std::string pictureKey(std::string_view name) override;
    void release(std::string_view name) override;

    // Keeps image and returns its new name ("promo/" + kind + "/" + a number).
    std::string add(std::string_view kind, Image image);
    // Lets the picture go (a list read again replaces its icons).
    void remove(std::string_view name);
    std::size_t size() const { return images_.size(); }

private:
    PictureSource* fallback_;
    std::map<std::string, Image, std::less<>> images_;
    unsigned long long next_ = 1;
};

}  // namespace gr
