// Shared set-up of the backend tests: the same cases run against SQLite and PostgreSQL.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "server/backend/backend_http_handler.h"
#include "server/backend/backend_service.h"

namespace gr::server::backend::testing {

enum class Store { Sqlite, Postgres };
std::string storeName(const ::testing::TestParamInfo<Store>& info);

// A connection string to a fresh, empty schema of the test cluster (started on first use).
std::string freshPostgresSchema();
std::shared_ptr<Storage> openStore(Store store);

inline constexpr std::int64_t kStartMs = 1767225600000;  // Thursday 2026-01-01 00:00 UTC

class BackendTest : public ::testing::TestWithParam<Store> {
protected:
    void SetUp() override;

    // Signs in (creating the account on first use) and fails the test when that does not work.
    LoginAnswer signIn(const std::string& customId);

    ManualBackendClock clock{kStartMs};
    std::shared_ptr<Storage> storage;
    std::shared_ptr<BackendService> service;
};

// The same over HTTP requests into the handler, answered on the calling thread.
class BackendHttpTest : public BackendTest {
protected:
    void SetUp() override;

    struct Answer {
        int status = 0;
        nlohmann::json body;
        std::vector<std::pair<std::string, std::string>> headers;
    };
    Answer post(const std::string& path, const std::string& body, const std::string& ticket = "",
                const std::string& peer = "127.0.0.1");
    Answer postJson(const std::string& path, const nlohmann::json& body, const std::string& ticket = "") {
        return post(path, body.dump(), ticket);
    }

    BackendHttpConfig config;
    std::unique_ptr<BackendHttpHandler> handler;
};

}  // namespace gr::server::backend::testing
