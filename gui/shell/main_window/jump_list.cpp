#include "gui/shell/main_window/jump_list.h"

#include "common/com_pointer.h"
#include "common/program_path.h"
#include "common/utf.h"
#include "gui/runtime/logger.h"
#include "gui/shell/main_window/tasks.h"

#include <shobjidl.h>

namespace {

using common::ComPointer;

constexpr PROPERTYKEY kTitleKey{{0xF29F85E0, 0x4FF9, 0x1068, {0xAB, 0x91, 0x08, 0x00, 0x2B, 0x27, 0xB3, 0xD9}}, 2};
constexpr PROPERTYKEY kIsSeparatorKey{{0x9F4C2855, 0x9F79, 0x4B39, {0xA8, 0xD0, 0xE1, 0xD4, 0x2D, 0xE1, 0xD5, 0xF3}},
                                      6};

std::wstring connection_title;
bool published = false;

template <typename Interface>
HRESULT create(const CLSID& kind, ComPointer<Interface>& object) {
    return CoCreateInstance(kind, nullptr, CLSCTX_INPROC_SERVER, IID_PPV_ARGS(object.put()));
}

HRESULT add_link(IObjectCollection& links, IShellLinkW& link, const PROPERTYKEY& key, const PROPVARIANT& value) {
    ComPointer<IPropertyStore> properties;
    HRESULT result = link.QueryInterface(IID_PPV_ARGS(properties.put()));
    if (SUCCEEDED(result)) result = properties->SetValue(key, value);
    if (SUCCEEDED(result)) result = properties->Commit();
    return SUCCEEDED(result) ? links.AddObject(&link) : result;
}

HRESULT add_task(IObjectCollection& links, const std::wstring& program, std::string_view name, std::wstring title) {
    PROPVARIANT value{};
    value.vt = VT_LPWSTR;
    value.pwszVal = title.data();
    ComPointer<IShellLinkW> link;
    HRESULT result = create(CLSID_ShellLink, link);
    if (SUCCEEDED(result)) result = link->SetPath(program.c_str());
    if (SUCCEEDED(result)) result = link->SetArguments((common::to_wide(kTaskSwitch) + common::to_wide(name)).c_str());
    if (SUCCEEDED(result)) result = link->SetIconLocation(program.c_str(), 0);
    return SUCCEEDED(result) ? add_link(links, *link.get(), kTitleKey, value) : result;
}

HRESULT add_separator(IObjectCollection& links) {
    PROPVARIANT value{};
    value.vt = VT_BOOL;
    value.boolVal = VARIANT_TRUE;
    ComPointer<IShellLinkW> link;
    const HRESULT result = create(CLSID_ShellLink, link);
    return SUCCEEDED(result) ? add_link(links, *link.get(), kIsSeparatorKey, value) : result;
}

HRESULT add_tasks(ICustomDestinationList& list, const std::wstring& program) {
    ComPointer<IObjectCollection> links;
    HRESULT result = create(CLSID_EnumerableObjectCollection, links);
    for (const Task& task : kTasks) {
        const std::wstring title = task.title ? task.title : connection_title;
        if (title.empty()) continue;
        if (SUCCEEDED(result)) result = add_task(*links.get(), program, task.name, title);
        if (SUCCEEDED(result) && task.separator_follows) result = add_separator(*links.get());
    }
    return SUCCEEDED(result) ? list.AddUserTasks(links.get()) : result;
}

HRESULT write_list(ICustomDestinationList& list, const std::wstring& program) {
    UINT slots = 0;
    ComPointer<IObjectArray> removed;
    HRESULT result = list.BeginList(&slots, IID_PPV_ARGS(removed.put()));
    if (FAILED(result)) return result;
    result = add_tasks(list, program);
    if (SUCCEEDED(result)) return list.CommitList();
    list.AbortList();
    return result;
}

void publish_jump_list() {
    published = true;
    const std::wstring program = common::program_path();
    if (program.empty())
        return Logger::print(L"Failed to read the path of the program for the jump list: error code %d",
                             GetLastError());
    ComPointer<ICustomDestinationList> list;
    if (const HRESULT result = create(CLSID_DestinationList, list); FAILED(result)) {
        return Logger::print(L"Jump list unavailable: 0x%08lx", result);
    }
    if (const HRESULT result = write_list(*list.get(), program); FAILED(result)) {
        Logger::print(L"Failed to publish the taskbar jump list: 0x%08lx", result);
    }
}

}  // namespace

void publish_jump_list_once() {
    if (!published) publish_jump_list();
}

void set_jump_list_connection_title(const std::wstring& title) {
    if (published && title == connection_title) return;
    connection_title = title;
    publish_jump_list();
}
