// mailbag hands log files to the user's mail program, which shows the message for the user to send.
#include <span>

#include "common/console.h"
#include "common/format.h"
#include "common/text.h"
#include "common/utf.h"
#include "tools/mailbag/simple_mapi.h"

namespace {

enum ExitCode { kHandedOver = 0, kUsage = 1, kArgumentMissing = 2, kNoMapi = 3, kRefused = 4 };

int fail(const std::string& message, ExitCode code) {
    common::print_line("mailbag.exe: " + message, stderr);
    return code;
}

mailbag::Mail read_arguments(std::span<wchar_t*> arguments) {
    mailbag::Mail mail;
    for (auto next = arguments.begin(); next != arguments.end();) {
        const std::string option = common::lower(common::to_utf8(*next++));
        if (next == arguments.end()) break;
        if (option == "-logfile") {
            while (next != arguments.end() && **next != L'-') mail.attachments.emplace_back(*next++);
        } else if (option == "-body") {
            mail.body = *next++;
        } else if (option == "-subject") {
            mail.subject = *next++;
        } else if (option == "-to") {
            mail.recipient = *next++;
        }
    }
    return mail;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
    if (argc < 2) {
        common::print_line(
            "mailbag.exe usage :\n"
            "mailbag.exe -logfile <file>... [-body <content>] [-subject <content>] -to <email address>");
        return kUsage;
    }
    const mailbag::Mail mail = read_arguments({argv + 1, argv + argc});
    if (mail.attachments.empty()) return fail("the -logfile argument is missing", kArgumentMissing);
    if (!mail.recipient) return fail("the -to argument is missing", kArgumentMissing);

    const common::Module mapi(LoadLibraryW(L"MAPI32.DLL"));
    if (!mapi) return fail("MAPI32.DLL is not available", kNoMapi);
    const std::optional<ULONG> status = mailbag::send_mail(mapi.get(), mail);
    if (!status) return fail("MAPI32.DLL has no MAPISendMail export", kNoMapi);
    if (*status != 0) return fail(common::format("MAPISendMail failed with status %lu", *status), kRefused);
    return kHandedOver;
}
