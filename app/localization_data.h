// The localization table the application ships with, compiled into the program so no file has to be
// found at run time.
#pragma once

#include <string_view>

namespace gr {

// The built-in table as a JSON document (UTF-8) for Localization::load.
std::string_view builtInLocalizationJson();

}  // namespace gr
