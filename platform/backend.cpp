#include "platform/backend.h"

namespace gr {

std::string backendErrorName(int code) {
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
        case BackendErrorCode::TooManyRequests: return "TooManyRequests";
        case BackendErrorCode::ServiceUnavailable: return "ServiceUnavailable";
    }
    return std::to_string(code);
}

std::string BackendError::text() const {
    return backendErrorName(code) + ": " + message;
}

}  // namespace gr
