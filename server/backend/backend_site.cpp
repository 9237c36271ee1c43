/*
 * Builds the backend in the order its parts depend on each other: parse the operator's title file,
 * open one of two stores, build the service over it, publish the file's text through the service,
 * then give the service to the HTTP handler. The first required step that fails ends the opening
 * with its Error, so a caller gets a complete site or none. A later reload repeats just the
 * reading and publishing on the running service.
 */
#include "server/backend/backend_site.h"

#include <fstream>
#include <sstream>
#include <system_error>

#include "platform/store/file_preference_store.h"

namespace gr::server::backend {

namespace {

// The operator's file, as its text (what goes into the store for the other processes) and parsed.
struct TitleFile {
    std::string text;
    TitleData parsed;
};

Result<TitleFile> readTitleFile(const std::string& file) {
    auto fail = [&](const Error& error) {
        Error e = error;
        e.message = "title data file " + file + ": " + e.message + (e.field.empty() ? "" : " (at " + e.field + ")");
        return e;
    };
    std::ifstream in(file, std::ios::binary);
    if (!in) return fail(Error{ErrorCode::InvalidParameters, "cannot read the title data file", ""});
    std::ostringstream text;
    text << in.rdbuf();
    auto parsed = parseTitleData(text.str());
    if (!parsed) return fail(parsed.error());
    return TitleFile{text.str(), std::move(parsed).value()};
}

}  // namespace

Result<std::shared_ptr<BackendSite>> BackendSite::open(const BackendSettings& settings,
                                                       std::function<void(const std::string&)> log) {
    // Parsed before the store is opened, so a bad file stops the start before any database is
    // created or migrated.
    std::optional<TitleFile> title;
    if (!settings.titleDataFile.empty()) {
        auto file = readTitleFile(settings.titleDataFile);
        if (!file) return file.error();
        title = std::move(file).value();
    }
    // Result has to hold something from the start; both branches below overwrite this empty error.
    Result<std::shared_ptr<Storage>> storage = Error{};
    if (!settings.postgres.empty()) {
        storage = openPostgresStorage(settings.postgres, settings.postgresConnections);
    } else {
        // ":memory:" names no file, so there is no folder to make. A folder that cannot be made is
        // not reported here; opening the store decides the outcome.
        if (settings.sqlitePath != ":memory:") {
            std::error_code ignored;
            std::filesystem::create_directories(std::filesystem::path(settings.sqlitePath).parent_path(),
                                                ignored);
        }
        storage = openSqliteStorage(settings.sqlitePath);
    }
    if (!storage) return storage.error();

    // The constructor is private, so make_shared cannot reach it. The service keeps a reference to
    // the site's clock_, so the site must outlive the service.
    std::shared_ptr<BackendSite> site(new BackendSite());
    site->settings_ = settings;
    site->log_ = std::move(log);
    // Without a file of its own, a process serves the title data another one stored (or the defaults).
    site->service_ = std::make_shared<BackendService>(storage.value(), site->clock_, defaultTitleData(),
                                                      settings.limits);
    if (title) {
        if (auto stored = site->service_->publishTitleData(title->text, std::move(title->parsed)); !stored)
            return stored.error();
    }
    BackendHttpConfig http = settings.http;
    if (!http.log) http.log = site->log_;
    site->handler_ = std::make_shared<BackendHttpHandler>(site->service_, site->clock_, http);
    return site;
}

// With no file configured there is nothing to reload, and the answer is the same nullopt as for
// success.
std::optional<std::string> BackendSite::reloadTitleData() {
    if (settings_.titleDataFile.empty()) return std::nullopt;
    auto title = readTitleFile(settings_.titleDataFile);
    if (title) {
        auto stored = service_->publishTitleData(title.value().text, std::move(title.value().parsed));
        // A failed publish is moved into title, so the branch below reports it just like a file
        // that did not parse.
        if (!stored) title = stored.error();
    }
    if (!title) {
        if (log_) log_("backend: kept the title data in force: " + title.error().message);
        return title.error().message;
    }
    if (log_) log_("backend: title data reloaded from " + settings_.titleDataFile);
    return std::nullopt;
}

std::optional<std::filesystem::path> defaultDatabaseFile(const char* xdgDataHome, const char* home) {
    // The same folder as the game's preferences.
    const auto preferences = FilePreferenceStore::defaultFile(xdgDataHome, home);
    if (!preferences) return std::nullopt;
    return preferences->parent_path() / "backend.db";
}

}  // namespace gr::server::backend
