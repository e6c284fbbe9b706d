#include "gui/shell/main_window/taskbar_overlay.h"

#include <string>

#include "gui/shell/main_window/tray_icon.h"
#include "tests/unit/support/runtime_fixture.h"

#include <shobjidl.h>

namespace test {
namespace {

// What the program asked of the taskbar, one "description;" for each overlay. The test program has no icons.
std::wstring overlays;
int taskbar_lists = 0;

// Records the overlays; nothing else is asked of it. COM interfaces have no virtual destructor.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wnon-virtual-dtor"
class FakeTaskbar final : public ITaskbarList3 {
public:
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID, void**) override { return E_NOINTERFACE; }
    ULONG STDMETHODCALLTYPE AddRef() override { return 2; }
    ULONG STDMETHODCALLTYPE Release() override { return 1; }
    HRESULT STDMETHODCALLTYPE HrInit() override { return S_OK; }
    HRESULT STDMETHODCALLTYPE AddTab(HWND) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE DeleteTab(HWND) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE ActivateTab(HWND) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE SetActiveAlt(HWND) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE MarkFullscreenWindow(HWND, BOOL) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE SetProgressValue(HWND, ULONGLONG, ULONGLONG) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE SetProgressState(HWND, TBPFLAG) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE RegisterTab(HWND, HWND) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE UnregisterTab(HWND) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE SetTabOrder(HWND, HWND) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE SetTabActive(HWND, HWND, DWORD) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE ThumbBarAddButtons(HWND, UINT, LPTHUMBBUTTON) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE ThumbBarUpdateButtons(HWND, UINT, LPTHUMBBUTTON) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE ThumbBarSetImageList(HWND, HIMAGELIST) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE SetOverlayIcon(HWND, HICON, LPCWSTR description) override {
        overlays += std::wstring(description) + L";";
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE SetThumbnailTooltip(HWND, LPCWSTR) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE SetThumbnailClip(HWND, RECT*) override { return E_NOTIMPL; }
};
#pragma GCC diagnostic pop

FakeTaskbar taskbar;

HRESULT WINAPI create_instance(REFCLSID kind, IUnknown* outer, DWORD context, REFIID wanted, void** object) {
    if (IsEqualCLSID(kind, CLSID_TaskbarList)) {
        ++taskbar_lists;
        *object = static_cast<ITaskbarList3*>(&taskbar);
        return S_OK;
    }
    static const auto real = reinterpret_cast<decltype(&CoCreateInstance)>(
        reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(L"ole32.dll"), "CoCreateInstance")));
    return real(kind, outer, context, wanted, object);
}

using TaskbarOverlay = RuntimeTest;

// Windows documents that no ITaskbarList3 call may come before the message.
TEST_F(TaskbarOverlay, WaitsForTheTaskbarButtonAndIsPutBackOnEachNewOne) {
    update_tray_icon();
    show_taskbar_overlay(true);
    EXPECT_EQ(taskbar_lists, 0);

    taskbar_button_created();
    EXPECT_EQ(overlays, L"Connected;");
    show_taskbar_overlay(false);
    taskbar_button_created();  // Explorer restarted
    EXPECT_EQ(overlays, L"Connected;Disconnected;Disconnected;");
    remove_tray_icon();
}

}  // namespace
}  // namespace test

// The linker takes this pointer in place of the import from ole32.dll.
extern "C" {
auto __imp_CoCreateInstance = &test::create_instance;
}
