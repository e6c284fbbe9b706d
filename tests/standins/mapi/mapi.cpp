// Stands in for the mail program: writes the message, with its attachments' contents, to C:\mail.txt.
// Like a user who cancels, it refuses a mail whose subject is "cancel". Built as mapi32_no_client.dll it is Windows'
// own MAPI32.DLL on a computer without a mail program that speaks Simple MAPI: both entries exist and fail.
#include "common/file.h"
#include "common/utf.h"
#include "tools/mailbag/mapi_types.h"

namespace {

#ifdef WITHOUT_MAIL_PROGRAM
constexpr bool kHasMailProgram = false;
#else
constexpr bool kHasMailProgram = true;
#endif

std::wstring wide(const char* ansi) {
    wchar_t text[1024];
    MultiByteToWideChar(CP_ACP, 0, ansi, -1, text, static_cast<int>(std::size(text)));
    return text;
}

[[maybe_unused]] std::wstring wide(const wchar_t* text) {
    return text;
}

template <typename Char>
ULONG send(const mailbag::Message<Char>& message, FLAGS flags) {
    if (!kHasMailProgram) return MAPI_E_FAILURE;  // "One or more unspecified errors occurred"
    if (wide(message.subject) == L"cancel" || !(flags & MAPI_DIALOG)) return MAPI_USER_ABORT;
    std::string text = common::to_utf8(L"To: " + wide(message.recipients->address) + L"\nSubject: " +
                                       wide(message.subject) + L"\nBody: " + wide(message.note_text) + L"\n");
    for (ULONG index = 0; index < message.file_count; ++index) {
        const auto contents = common::read_file(wide(message.files[index].path));
        if (!contents) return MAPI_E_ATTACHMENT_NOT_FOUND;
        text += "Attached: " + *contents + "\n";
    }
    return common::replace_file(L"C:\\mail.txt", text) ? SUCCESS_SUCCESS : MAPI_E_FAILURE;
}

}  // namespace

extern "C" __declspec(dllexport) ULONG MAPISendMail(LHANDLE, ULONG_PTR, MapiMessage* message, FLAGS flags, ULONG) {
    return send(*reinterpret_cast<const mailbag::Message<char>*>(message), flags);
}

#ifdef WITH_WIDE_ENTRY
extern "C" __declspec(dllexport) ULONG
    MAPISendMailW(LHANDLE, ULONG_PTR, const mailbag::Message<wchar_t>* message, FLAGS flags, ULONG) {
    return send(*message, flags);
}
#endif
