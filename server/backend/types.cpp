/*
 * Gives error codes and permissions the names and numbers used outside the program. The info
 * function holds one row for each error code, and errorName, errorNumber and httpStatus each read
 * one column of it, so the three cannot disagree about a code.
 */
#include "server/backend/types.h"

namespace gr::server::backend {

namespace {

// The name views a string literal, so it stays valid after the row itself is gone.
struct ErrorInfo {
    std::string_view name;
    int number;
    int status;
};

// Without a default label, compilers that warn about unhandled enumerators can point at a code
// added without a row. InternalError leaves the switch for the last return, which also answers for
// a value outside the enumeration.
ErrorInfo info(ErrorCode code) {
    switch (code) {
        case ErrorCode::InvalidParameters:
            return {"InvalidParameters", 1000, 400};
        case ErrorCode::AccountNotFound:
            return {"AccountNotFound", 1001, 404};
        case ErrorCode::NotAuthenticated:
            return {"NotAuthenticated", 1074, 401};
        case ErrorCode::SessionExpired:
            return {"SessionExpired", 1075, 401};
        case ErrorCode::NotAllowed:
            return {"NotAllowed", 1089, 403};
        case ErrorCode::InsufficientFunds:
            return {"InsufficientFunds", 1059, 400};
        case ErrorCode::RequestIdReused:
            return {"RequestIdReused", 1090, 409};
        case ErrorCode::UsersAlreadyFriends:
            return {"UsersAlreadyFriends", 1183, 409};
        case ErrorCode::NotFriends:
            return {"NotFriends", 1184, 404};
        case ErrorCode::DataLimitExceeded:
            return {"DataLimitExceeded", 1091, 400};
        case ErrorCode::NotFound:
            return {"NotFound", 1404, 404};
        case ErrorCode::MethodNotAllowed:
            return {"MethodNotAllowed", 1405, 405};
        case ErrorCode::RequestTooLarge:
            return {"RequestTooLarge", 1413, 413};
        case ErrorCode::TooManyRequests:
            return {"TooManyRequests", 1429, 429};
        case ErrorCode::ServiceUnavailable:
            return {"ServiceUnavailable", 1123, 503};
        case ErrorCode::InternalError:
            break;
    }
    return {"InternalError", 1500, 500};
}

}  // namespace

std::string_view errorName(ErrorCode code) {
    return info(code).name;
}
int errorNumber(ErrorCode code) {
    return info(code).number;
}
int httpStatus(ErrorCode code) {
    return info(code).status;
}

// Private comes last for the same reason: an unexpected value is reported as the most closed
// permission.
std::string_view permissionName(Permission permission) {
    switch (permission) {
        case Permission::Public:
            return "public";
        case Permission::ReadOnly:
            return "readonly";
        case Permission::Private:
            break;
    }
    return "private";
}

}  // namespace gr::server::backend
