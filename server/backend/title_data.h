// The operator's title-wide settings: the title data map the clients read at sign-in, the news, and the
// starting balance of new accounts. Read from a JSON file so remote switches change without a build.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "server/backend/types.h"

namespace gr::server::backend {

struct TitleData {
    std::int64_t initialCoins = 1000;
    std::map<std::string, std::string> values;  // title data key -> text
    std::vector<NewsItem> news;                 // newest first
};

// Parses the title data file. A non-string title data value is kept as its compact JSON text. Fails with
// InvalidParameters naming the member at fault; never throws.
Result<TitleData> parseTitleData(std::string_view json);

// Reads and parses a file; the error message names what was wrong, not the file's content.
Result<TitleData> loadTitleDataFile(const std::string& path);

// The defaults compiled into the program (the shipped data/title_data.json).
TitleData defaultTitleData();

}  // namespace gr::server::backend
