// The backend as the server program mounts it: the store chosen by the settings, the service, the HTTP
// handler and the operator's title data file, reloaded on request (SIGHUP in ginrummy-server).
#pragma once

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "server/backend/backend_http_handler.h"

namespace gr::server::backend {

struct BackendSettings {
    std::string sqlitePath = ":memory:";  // used when postgres is empty
    std::string postgres;                 // libpq connection string; when set, PostgreSQL is the store
    int postgresConnections = 8;
    std::string titleDataFile;  // empty: the shipped defaults
    BackendHttpConfig http;
    BackendLimits limits;  // e.g. how long a session ticket lasts
};

class BackendSite {
public:
    // Opens the store (migrating its schema) and reads the title data file; the error names what failed.
    static Result<std::shared_ptr<BackendSite>> open(const BackendSettings& settings,
                                                     std::function<void(const std::string&)> log);

    std::shared_ptr<HttpHandler> handler() const { return handler_; }
    BackendService& service() const { return *service_; }

    // Reads the title data file again. A file that cannot be read or parsed keeps the contents in force;
    // the answer is then the reason, and the log has it too.
    std::optional<std::string> reloadTitleData();

private:
    BackendSite() = default;

    BackendSettings settings_;
    std::function<void(const std::string&)> log_;
    SystemBackendClock clock_;
    std::shared_ptr<BackendService> service_;
    std::shared_ptr<BackendHttpHandler> handler_;
};

// The game's data folder's backend file: $XDG_DATA_HOME/ginrummy/backend.db when that is an absolute path,
// else $HOME/.local/share/ginrummy/backend.db; nothing when neither is usable.
std::optional<std::filesystem::path> defaultDatabaseFile(const char* xdgDataHome, const char* home);

}  // namespace gr::server::backend
