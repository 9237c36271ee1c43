/*
 * Turns backend error codes and errors into short text for logs, with BackendError::text building
 * on backendErrorName.
 */
#include "platform/backend.h"

namespace gr {

std::string backendErrorName(int code) {
    // The enum's underlying type is fixed as int, so casting an unlisted number is well defined;
    // it matches no case and leaves the switch. Without a default label, compilers that warn about
    // unhandled enumerators can point out a code added to the enum but not here.
    switch (static_cast<BackendErrorCode>(code)) {
        case BackendErrorCode::Unknown: return "Unknown";
        case BackendErrorCode::ConnectionError: return "ConnectionError";
        case BackendErrorCode::InvalidParams: return "InvalidParams";
        case BackendErrorCode::AccountNotFound: return "AccountNotFound";
        case BackendErrorCode::AccountBanned: return "AccountBanned";
        case BackendErrorCode::InvalidUsernameOrPassword: return "InvalidUsernameOrPassword";
        case BackendErrorCode::InvalidUsername: return "InvalidUsername";
        case BackendErrorCode::InsufficientFunds: return "InsufficientFunds";
        case BackendErrorCode::NotAuthenticated: return "NotAuthenticated";
        case BackendErrorCode::SessionExpired: return "SessionExpired";
        case BackendErrorCode::NotAllowed: return "NotAllowed";
        case BackendErrorCode::RequestIdReused: return "RequestIdReused";
        case BackendErrorCode::DataLimitExceeded: return "DataLimitExceeded";
        case BackendErrorCode::UsersAlreadyFriends: return "UsersAlreadyFriends";
        case BackendErrorCode::NotFriends: return "NotFriends";
        case BackendErrorCode::InternalError: return "InternalError";
        case BackendErrorCode::TooManyRequests: return "TooManyRequests";
        case BackendErrorCode::ServiceUnavailable: return "ServiceUnavailable";
    }
    return std::to_string(code);
}

std::string BackendError::text() const {
    // An unlisted code 1234 gives "1234: " and the message. httpStatus and field are not part of
    // the text.
    return backendErrorName(code) + ": " + message;
}

}  // namespace gr
