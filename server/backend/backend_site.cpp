#include "server/backend/backend_site.h"

#include <system_error>

#include "platform/store/file_preference_store.h"

namespace gr::server::backend {

namespace {

Result<TitleData> readTitleData(const std::string& file) {
    if (file.empty()) return defaultTitleData();
    auto loaded = loadTitleDataFile(file);
    if (!loaded) {
        Error e = loaded.error();
        e.message =
            "title data file " + file + ": " + e.message + (e.field.empty() ? "" : " (at " + e.field + ")");
        return e;
    }
    return loaded;
}

}  // namespace

Result<std::shared_ptr<BackendSite>> BackendSite::open(const BackendSettings& settings,
                                                       std::function<void(const std::string&)> log) {
    auto title = readTitleData(settings.titleDataFile);
    if (!title) return title.error();
    Result<std::shared_ptr<Storage>> storage = Error{};
    if (!settings.postgres.empty()) {
        storage = openPostgresStorage(settings.postgres, settings.postgresConnections);
    } else {
        if (settings.sqlitePath != ":memory:") {
            std::error_code ignored;
            std::filesystem::create_directories(std::filesystem::path(settings.sqlitePath).parent_path(),
                                                ignored);
        }
        storage = openSqliteStorage(settings.sqlitePath);
    }
    if (!storage) return storage.error();

    std::shared_ptr<BackendSite> site(new BackendSite());
    site->settings_ = settings;
    site->log_ = std::move(log);
    site->service_ =
        std::make_shared<BackendService>(storage.value(), site->clock_, std::move(title).value(), settings.limits);
    BackendHttpConfig http = settings.http;
    if (!http.log) http.log = site->log_;
    site->handler_ = std::make_shared<BackendHttpHandler>(site->service_, site->clock_, http);
    return site;
}

std::optional<std::string> BackendSite::reloadTitleData() {
    if (settings_.titleDataFile.empty()) return std::nullopt;
    auto title = readTitleData(settings_.titleDataFile);
    if (!title) {
        if (log_) log_("backend: kept the title data in force: " + title.error().message);
        return title.error().message;
    }
    service_->setTitleData(std::move(title).value());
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
