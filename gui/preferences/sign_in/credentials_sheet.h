// The sign-in form, laid over the main window's client area. Main thread only.
#pragma once

#include <functional>
#include <string>

#include "common/win32.h"

struct CredentialsSheetHost {
    // Replaces the first account by this one and signs it in.
    std::function<void(const std::wstring& username, const std::wstring& password, const std::string& api_url,
                       bool branded)>
        add_account;

    // After Login. It may close the sheet.
    std::function<void(HWND sheet)> completed;
};

// The fields start with the two texts. Null, after an error box, when the sheet cannot be created.
HWND apiserver_credentials_create(const std::wstring& username, const std::wstring& password,
                                  CredentialsSheetHost host);
void apiserver_credentials_show();
void apiserver_credentials_close();
