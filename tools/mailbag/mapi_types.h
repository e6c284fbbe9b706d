// Simple MAPI's structures, for narrow and for wide text. MinGW declares only the narrow ones.
#pragma once

#include "common/win32.h"

#include <mapi.h>

namespace mailbag {

template <typename Char>
struct FileDescriptor {
    ULONG reserved = 0;
    ULONG flags = 0;
    ULONG position = 0xFFFFFFFF;  // not placed inside the text
    const Char* path = nullptr;
    const Char* file_name = nullptr;
    void* file_type = nullptr;
};

template <typename Char>
struct RecipientDescriptor {
    ULONG reserved = 0;
    ULONG recipient_class = MAPI_TO;
    const Char* name = nullptr;
    const Char* address = nullptr;
    ULONG entry_id_size = 0;
    void* entry_id = nullptr;
};

template <typename Char>
struct Message {
    ULONG reserved = 0;
    const Char* subject = nullptr;
    const Char* note_text = nullptr;
    const Char* message_type = nullptr;
    const Char* date_received = nullptr;
    const Char* conversation_id = nullptr;
    FLAGS flags = 0;
    const RecipientDescriptor<Char>* originator = nullptr;
    ULONG recipient_count = 0;
    const RecipientDescriptor<Char>* recipients = nullptr;
    ULONG file_count = 0;
    const FileDescriptor<Char>* files = nullptr;
};

static_assert(sizeof(FileDescriptor<wchar_t>) == sizeof(MapiFileDesc));
static_assert(sizeof(RecipientDescriptor<wchar_t>) == sizeof(MapiRecipDesc));
static_assert(sizeof(Message<wchar_t>) == sizeof(MapiMessage));

template <typename Char>
using SendMail = ULONG WINAPI(LHANDLE session, ULONG_PTR parent, const Message<Char>* message, FLAGS flags,
                              ULONG reserved);

}  // namespace mailbag
