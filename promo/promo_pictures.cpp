/*
 * Routes each picture request by name: the prefix selects the map held here, and other names go to
 * the fallback source if one is set.
 */
#include "promo/promo_pictures.h"

namespace gr {

const Image* PromoPictures::picture(std::string_view name) {
    if (name.starts_with(kPrefix)) {
        // An unknown name under the prefix gives null and is not passed to the fallback.
        auto it = images_.find(name);
        return it == images_.end() ? nullptr : &it->second;
    }
    return fallback_ != nullptr ? fallback_->picture(name) : nullptr;
}

std::string PromoPictures::pictureKey(std::string_view name) {
    if (name.starts_with(kPrefix) || fallback_ == nullptr) return std::string(name);
    return fallback_->pictureKey(name);
}

void PromoPictures::release(std::string_view name) {
    if (!name.starts_with(kPrefix) && fallback_ != nullptr) fallback_->release(name);
}

std::string PromoPictures::add(std::string_view kind, Image image) {
    // Kinds share one counter that removal does not turn back: "promo/housead/1" may be followed
    // by "promo/icon/2".
    std::string name = std::string(kPrefix) + std::string(kind) + "/" + std::to_string(next_++);
    images_.emplace(name, std::move(image));
    return name;
}

void PromoPictures::remove(std::string_view name) {
    if (auto it = images_.find(name); it != images_.end()) images_.erase(it);
}

}  // namespace gr
