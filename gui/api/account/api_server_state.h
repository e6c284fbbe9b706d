// The states of an account's session.
#pragma once

enum class APIServerState {
    OFFLINE = 0,
    LOGGING_IN = 1,  // also while it waits to try again
    ONLINE = 2,
    UPDATING = 3,
    LOGGING_OUT = 4,
};

constexpr const wchar_t* apiserver_state_name(APIServerState state) {
    switch (state) {
        case APIServerState::OFFLINE: return L"OFFLINE";
        case APIServerState::LOGGING_IN: return L"LOGGING IN";
        case APIServerState::ONLINE: return L"ONLINE";
        case APIServerState::UPDATING: return L"UPDATING";
        case APIServerState::LOGGING_OUT: return L"LOGGING OUT";
    }
    return L"UNKNOWN STATE";
}
