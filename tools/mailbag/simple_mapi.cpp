#include "tools/mailbag/simple_mapi.h"

#include <functional>

#include "tools/mailbag/mapi_types.h"

namespace mailbag {
namespace {

std::string to_ansi(const std::wstring& text) {
    const auto length = static_cast<int>(text.size());
    std::string ansi(WideCharToMultiByte(CP_ACP, 0, text.data(), length, nullptr, 0, nullptr, nullptr), '\0');
    WideCharToMultiByte(CP_ACP, 0, text.data(), length, ansi.data(), static_cast<int>(ansi.size()), nullptr, nullptr);
    return ansi;
}

// The short form of a path has no characters that the ANSI code page lacks.
std::string to_ansi_path(const std::wstring& path) {
    std::wstring short_path(GetShortPathNameW(path.c_str(), nullptr, 0), L'\0');
    short_path.resize(GetShortPathNameW(path.c_str(), short_path.data(), static_cast<DWORD>(short_path.size())));
    return to_ansi(short_path.empty() ? path : short_path);
}

template <typename Char, typename Convert>
ULONG send_with(SendMail<Char>* send, const Mail& mail, Convert convert_text, Convert convert_path) {
    using Text = std::basic_string<Char>;
    const Text& subject = convert_text(mail.subject);
    const Text& body = convert_text(mail.body);
    const Text& address = convert_text(*mail.recipient);
    std::vector<Text> paths;
    for (const std::wstring& attachment : mail.attachments) paths.push_back(convert_path(attachment));

    std::vector<FileDescriptor<Char>> files;
    for (const Text& path : paths) files.push_back({.path = path.c_str()});
    const RecipientDescriptor<Char> recipient{.name = address.c_str(), .address = address.c_str()};
    const Message<Char> message{.subject = subject.c_str(),
                                .note_text = body.c_str(),
                                .recipient_count = 1,
                                .recipients = &recipient,
                                .file_count = static_cast<ULONG>(files.size()),
                                .files = files.data()};
    return send(0, 0, &message, MAPI_LOGON_UI | MAPI_DIALOG, 0);
}

}  // namespace

std::optional<ULONG> send_mail(HMODULE mapi, const Mail& mail) {
    if (SendMail<wchar_t> * send; common::load_function(mapi, "MAPISendMailW", send)) {
        return send_with(send, mail, std::identity(), std::identity());
    }
    if (SendMail<char> * send; common::load_function(mapi, "MAPISendMail", send)) {
        return send_with(send, mail, to_ansi, to_ansi_path);
    }
    return std::nullopt;
}

}  // namespace mailbag
