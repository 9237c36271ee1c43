/*
 * Turns the operator's JSON into a TitleData and reports the first fault found as an
 * InvalidParameters error. The file loader and the built-in defaults both end in parseTitleData,
 * so the same checks apply to either source. A member that is absent keeps its default from the
 * struct, and unknown top-level members are ignored.
 */
#include "server/backend/title_data.h"

#include <algorithm>
#include <fstream>
#include <sstream>

#include <nlohmann/json.hpp>

extern const std::string_view gr_title_data_json;

namespace gr::server::backend {

namespace {

Error invalid(std::string field, std::string message) {
    return Error{ErrorCode::InvalidParameters, std::move(message), std::move(field)};
}

}  // namespace

Result<TitleData> parseTitleData(std::string_view text) {
    // The last argument turns exceptions off: bad text comes back as a discarded value, which the
    // next check catches.
    const auto doc = nlohmann::json::parse(text.begin(), text.end(), nullptr, false);
    if (doc.is_discarded()) return invalid("", "the title data file is not JSON");
    if (!doc.is_object()) return invalid("", "the title data file must hold a JSON object");

    TitleData out;
    if (const auto it = doc.find("initialCoins"); it != doc.end()) {
        // Unsigned values count as integers too. One beyond the signed range, such as
        // 9223372036854775808, converts to a negative number and is refused here. 5.0 is a real
        // number and is refused as well.
        if (!it->is_number_integer() || it->get<std::int64_t>() < 0 || it->get<std::int64_t>() > 1000000000)
            return invalid("initialCoins", "initialCoins must be a whole number from 0 to 1000000000");
        out.initialCoins = it->get<std::int64_t>();
    }
    if (const auto it = doc.find("titleData"); it != doc.end()) {
        if (!it->is_object()) return invalid("titleData", "titleData must be an object");
        for (const auto& [key, value] : it->items()) {
            if (key.empty()) return invalid("titleData", "a title data key is empty");
            // Operators may write nested settings as JSON; clients always receive text.
            out.values[key] = value.is_string() ? value.get<std::string>() : value.dump();
        }
    }
    if (const auto it = doc.find("news"); it != doc.end()) {
        if (!it->is_array()) return invalid("news", "news must be an array");
        for (std::size_t i = 0; i < it->size(); ++i) {
            const auto& item = (*it)[i];
            const std::string at = "news[" + std::to_string(i) + "]";
            if (!item.is_object()) return invalid(at, "a news item must be an object");
            NewsItem news;
            // The first letter picks the target: n for newsId, t for title, anything else for
            // body. A further member needs its own branch or it would overwrite body.
            for (const char* member : {"newsId", "title", "body"}) {
                const auto m = item.find(member);
                if (m == item.end() || !m->is_string()) return invalid(at + "." + member, "must be text");
                (member[0] == 'n'   ? news.newsId
                 : member[0] == 't' ? news.title
                                    : news.body) = m->get<std::string>();
            }
            const auto ts = item.find("timestamp");
            if (ts == item.end() || !ts->is_number_integer())
                return invalid(at + ".timestamp", "must be a time in ms since the epoch");
            news.timestamp = ts->get<std::int64_t>();
            out.news.push_back(std::move(news));
        }
        // Stable, so items with equal timestamps keep their order from the file.
        std::stable_sort(out.news.begin(), out.news.end(),
                         [](const NewsItem& a, const NewsItem& b) { return a.timestamp > b.timestamp; });
    }
    return out;
}

Result<TitleData> loadTitleDataFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return invalid("", "cannot read the title data file");
    std::ostringstream text;
    // An empty file adds no text, and the parse then refuses the empty string as not JSON.
    text << in.rdbuf();
    return parseTitleData(text.str());
}

// Should the built-in text fail to parse, the result is a plain TitleData: 1000 coins, no values
// and no news.
TitleData defaultTitleData() {
    auto parsed = parseTitleData(gr_title_data_json);
    return parsed ? std::move(parsed).value() : TitleData{};
}

}  // namespace gr::server::backend
