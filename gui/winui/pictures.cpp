#include "gui/winui/pictures.h"

#include <wincodec.h>

#include <cstring>

#include "common/com_pointer.h"
#include "gui/runtime/logger.h"
#include "gui/winui/control.h"

namespace winui {
namespace {

using common::ComPointer;

constexpr UINT kBytesPerPixel = 4;

template <typename Result>
Result fail(const wchar_t* line, HRESULT code = S_OK) {
    Logger::print(line, code);
    return {};
}

Bitmap create_dib_section(int width, int height, void** pixels) {
    const BITMAPINFO format{{.biSize = sizeof(BITMAPINFOHEADER),
                             .biWidth = width,
                             .biHeight = -height,
                             .biPlanes = 1,
                             .biBitCount = 8 * kBytesPerPixel,
                             .biCompression = BI_RGB}};
    return Bitmap(CreateDIBSection(nullptr, &format, DIB_RGB_COLORS, pixels, nullptr, 0));
}

ComPointer<IStream> create_stream_on_resource(const wchar_t* name, const wchar_t* type) {
    using Stream = ComPointer<IStream>;
    const HRSRC resource = FindResourceW(nullptr, name, type);
    if (!resource) return fail<Stream>(L"Can't find resource");
    const HGLOBAL loaded = LoadResource(nullptr, resource);
    if (!loaded) return fail<Stream>(L"Can't load resource");
    const void* bytes = LockResource(loaded);
    if (!bytes) return fail<Stream>(L"Can't lock resource");

    const DWORD size = SizeofResource(nullptr, resource);
    common::Owner<HGLOBAL, GlobalFree> memory(GlobalAlloc(GMEM_MOVEABLE, size));
    if (!memory) return fail<Stream>(L"Can't allocate buffer");
    void* copy = GlobalLock(memory.get());
    if (!copy) return fail<Stream>(L"Can't find allocated buffer");
    std::memcpy(copy, bytes, size);
    GlobalUnlock(memory.get());

    Stream stream;
    if (FAILED(CreateStreamOnHGlobal(memory.get(), TRUE, stream.put())))
        return fail<Stream>(L"Failed to create stream");
    memory.release();
    return stream;
}

ComPointer<IWICBitmapSource> decode(IWICImagingFactory& factory, IStream* stream) {
    using Source = ComPointer<IWICBitmapSource>;
    ComPointer<IWICBitmapDecoder> decoder;
    if (FAILED(factory.CreateDecoderFromStream(stream, nullptr, WICDecodeMetadataCacheOnDemand, decoder.put()))) {
        return fail<Source>(L"Failed to obtain PNG decoder");
    }
    UINT frames = 0;
    if (FAILED(decoder->GetFrameCount(&frames)) || frames != 1) return fail<Source>(L"Failed to get frame count");
    ComPointer<IWICBitmapFrameDecode> frame;
    if (FAILED(decoder->GetFrame(0, frame.put()))) return fail<Source>(L"Failed to get frame");

    Source converted;
    const HRESULT result = WICConvertBitmapSource(GUID_WICPixelFormat32bppBGRA, frame.get(), converted.put());
    if (FAILED(result)) return fail<Source>(L"bitmap conversion failed: %d", result);
    return converted;
}

Bitmap scale_png_stream_to_bitmap(IStream* stream, UINT width, UINT height) {
    ComPointer<IWICImagingFactory> factory;
    if (FAILED(CoCreateInstance(CLSID_WICImagingFactory, nullptr, CLSCTX_INPROC_SERVER, IID_PPV_ARGS(factory.put())))) {
        return fail<Bitmap>(L"Failed to obtain WIC factory");
    }
    const auto source = decode(*factory.get(), stream);
    if (!source) return {};

    ComPointer<IWICBitmapScaler> scaler;
    if (FAILED(factory->CreateBitmapScaler(scaler.put()))) return fail<Bitmap>(L"Failed to get scaler");
    if ((width == 0 || height == 0) && FAILED(source->GetSize(&width, &height))) {
        return fail<Bitmap>(L"Failed to obtain bitmap size for scaling");
    }
    if (FAILED(scaler->Initialize(source.get(), width, height, WICBitmapInterpolationModeFant))) {
        return fail<Bitmap>(L"Failed to scale bitmap");
    }
    if (FAILED(scaler->GetSize(&width, &height)) || width == 0 || height == 0) {
        return fail<Bitmap>(L"Invalid bitmap dimensions");
    }

    void* pixels = nullptr;
    Bitmap bitmap = create_dib_section(static_cast<int>(width), static_cast<int>(height), &pixels);
    if (!bitmap) return fail<Bitmap>(L"Failed to create dib section");
    const UINT stride = width * kBytesPerPixel;
    if (FAILED(scaler->CopyPixels(nullptr, stride, stride * height, static_cast<BYTE*>(pixels)))) {
        return fail<Bitmap>(L"Couldn't copy scaled image");
    }
    return bitmap;
}

}  // namespace

HICON program_icon() {
    return LoadIconW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(IDI_PROGRAM));
}

// The icons hold an image for every common scale, so Windows seldom has to resample one.
Icon load_icon(int resource, int size) {
    return Icon(static_cast<HICON>(
        LoadImageW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(resource), IMAGE_ICON, size, size, LR_DEFAULTCOLOR)));
}

Bitmap load_png_resource_bitmap(int resource, int width, int height) {
    const auto stream = create_stream_on_resource(MAKEINTRESOURCEW(resource), L"PNG");
    if (!stream) return fail<Bitmap>(L"Failed to create stream on resource");
    return scale_png_stream_to_bitmap(stream.get(), width, height);
}

Bitmap create_icon_bitmap(HICON icon, int width, int height) {
    void* pixels = nullptr;
    Bitmap bitmap = create_dib_section(width, height, &pixels);
    const common::Owner<HDC, DeleteDC> context(CreateCompatibleDC(nullptr));
    if (!bitmap || !context) return {};
    const HGDIOBJ previous = SelectObject(context.get(), bitmap.get());
    PatBlt(context.get(), 0, 0, width, height, BLACKNESS);
    DrawIconEx(context.get(), 0, 0, icon, width, height, 0, nullptr, DI_NORMAL);
    SelectObject(context.get(), previous);
    return bitmap;
}

// The control keeps a copy of a bitmap with alpha, and leaves it to us to delete the copy that it held before.
void set_static_bitmap(HWND control, HBITMAP bitmap) {
    const auto previous = reinterpret_cast<HBITMAP>(control_ref(control).send(STM_SETIMAGE, IMAGE_BITMAP, bitmap));
    if (previous && previous != bitmap) DeleteObject(previous);
}

}  // namespace winui
