#include "app/localization_data.h"

// Generated from data/localization.json by the build.
extern const std::string_view gr_localization_json;

namespace gr {

std::string_view builtInLocalizationJson() {
    return gr_localization_json;
}

}  // namespace gr
