#include "gui/settings/store/store_file.h"

#include <mutex>
#include <nlohmann/json.hpp>
#include <set>

#include "gui/runtime/file_io.h"
#include "gui/runtime/folders.h"
#include "gui/runtime/logger.h"
#include "gui/settings/store/encryption.h"
#include "gui/settings/store/file_access.h"
#include "gui/settings/store/json_buffer.h"
#include "gui/settings/store/settings_folder.h"

using nlohmann::json;

namespace {

// The files that are treated as absent although they are still in place.
class UnreadFiles {
public:
    void add(const std::wstring& path) {
        const std::lock_guard lock(mutex_);
        paths_.insert(path);
    }

    void remove(const std::wstring& path) {
        const std::lock_guard lock(mutex_);
        paths_.erase(path);
    }

    bool contains(const std::wstring& path) {
        const std::lock_guard lock(mutex_);
        return paths_.contains(path);
    }

private:
    std::mutex mutex_;
    std::set<std::wstring> paths_;
};

UnreadFiles unread_files;

bool move_aside(const std::wstring& path, const wchar_t* reason) {
    const std::wstring new_name = path + kUnreadableSuffix;
    Logger::print(L"The settings file %s %s; it is moved to %s and treated as absent", path.c_str(), reason,
                  new_name.c_str());
    if (move_file(path, new_name)) return true;
    Logger::print(L"Failed to move the settings file aside: error code %d", GetLastError());
    return false;
}

void discard_damaged(const std::wstring& path, FileForm form, const wchar_t* reason) {
    if (form == FileForm::Plain) {
        Logger::print(L"The settings file %s %s; it is treated as absent", path.c_str(), reason);
    } else if (!move_aside(path, reason)) {
        unread_files.add(path);
    }
}

std::optional<Bytes> read_contents(const std::wstring& path) {
    std::optional<Bytes> contents;
    const bool settled = retry_briefly([&] {
        contents = read_file_bytes(path);
        return contents || is_not_found(GetLastError());
    });
    if (settled) {
        unread_files.remove(path);
    } else {
        Logger::print(L"The settings file %s cannot be read; it is treated as absent", path.c_str());
        unread_files.add(path);
    }
    return contents;
}

}  // namespace

namespace {

// The file's bytes, decrypted when it is encrypted; nothing when it is missing or damaged.
std::optional<Bytes> read_store_bytes(const std::wstring& path, FileForm form) {
    if (path.empty()) return std::nullopt;
    std::optional<Bytes> contents = read_contents(path);
    if (!contents) return std::nullopt;

    if (form == FileForm::Encrypted && !decrypt_store_buffer(*contents)) {
        discard_damaged(path, form, L"cannot be decrypted");
        return std::nullopt;
    }
    return contents;
}

}  // namespace

std::optional<json> read_store_file(const std::wstring& path, FileForm form) {
    const std::optional<Bytes> contents = read_store_bytes(path, form);
    if (!contents) return std::nullopt;
    std::optional<json> document = parse_json_buffer(*contents);
    if (!document) discard_damaged(path, form, L"is not valid JSON");
    return document;
}

bool read_store_file_text(const std::wstring& path, FileForm form,
                          const std::function<bool(std::string_view text)>& read) {
    const std::optional<Bytes> contents = read_store_bytes(path, form);
    if (!contents) return false;
    const std::optional<std::string_view> text = json_buffer_text(*contents);
    if (text && read(*text)) return true;
    discard_damaged(path, form, L"is not valid JSON");
    return false;
}

bool write_store_file(Bytes json_text, const std::wstring& path, FileForm form) {
    if (form == FileForm::Encrypted && !encrypt_store_buffer(json_text)) return false;
    if (unread_files.contains(path)) {
        if (path_exists(path) && !move_aside(path, L"cannot be read")) return false;
        unread_files.remove(path);
    }
    return write_file_atomically(json_text, path);
}
