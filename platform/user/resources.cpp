// The resource functions of the API: strings, accelerator tables, bitmaps,
// icons and the arrow cursor, all from the embedded .res (res/). Only the
// main module has resources; any other instance finds nothing.
#include <algorithm>
#include <cstring>
#include <memory>
#include <vector>

#include "../gdi/gdi.h"
#include "../kernel/kernel.h"
#include "../res/res.h"
#include "user.h"

namespace {

struct AccelTable {
    std::vector<ACCEL> entries;
};

kernel::HandleTable<AccelTable>& AccelTables() {
    static kernel::HandleTable<AccelTable> table(kernel::kTagAccel);
    return table;
}

// The one cursor: a fixed handle that no table hands out.
const HCURSOR kArrowCursor = reinterpret_cast<HCURSOR>(static_cast<uintptr_t>(0x7F000000u | 32512u));

bool FindResource(HINSTANCE instance, LPCSTR type, LPCSTR name, res::Span* out) {
    if (!kernel::IsMainModule(instance) || !name) return false;
    return res::Embedded().Find(res::Name::From(type), res::Name::From(name), 0, out);
}

// Resampling for a size asked of LoadImage: a shrink averages the opaque
// pixels of each box (a pixel stays opaque when most of its box is), so a
// 48-pixel icon reads well at 32; an enlargement repeats pixels.
res::Image Scaled(const res::Image& image, int width, int height) {
    if ((width == 0 || width == image.width) && (height == 0 || height == image.height)) return image;
    if (width == 0) width = image.width;
    if (height == 0) height = image.height;
    res::Image out;
    out.width = width;
    out.height = height;
    out.bitsPerPixel = image.bitsPerPixel;
    out.pixels.resize(static_cast<size_t>(width) * height);
    for (int y = 0; y < height; ++y) {
        int y0 = static_cast<int>(static_cast<int64_t>(y) * image.height / height);
        int y1 = std::max(y0 + 1, static_cast<int>(static_cast<int64_t>(y + 1) * image.height / height));
        for (int x = 0; x < width; ++x) {
            int x0 = static_cast<int>(static_cast<int64_t>(x) * image.width / width);
            int x1 = std::max(x0 + 1, static_cast<int>(static_cast<int64_t>(x + 1) * image.width / width));
            uint32_t r = 0, g = 0, b = 0, opaque = 0, all = 0;
            for (int sy = y0; sy < y1; ++sy)
                for (int sx = x0; sx < x1; ++sx) {
                    uint32_t p = image.pixels[static_cast<size_t>(sy) * image.width + sx];
                    ++all;
                    if ((p >> 24) == 0) continue;
                    ++opaque;
                    r += (p >> 16) & 0xFF;
                    g += (p >> 8) & 0xFF;
                    b += p & 0xFF;
                }
            uint32_t value = 0;
            if (opaque * 2 >= all && opaque > 0)
                value = 0xFF000000u | ((r / opaque) << 16) | ((g / opaque) << 8) | (b / opaque);
            out.pixels[static_cast<size_t>(y) * width + x] = value;
        }
    }
    return out;
}

// Black or white by brightness, keeping the mask.
void MakeMonochrome(res::Image* image) {
    for (uint32_t& p : image->pixels) {
        uint32_t r = (p >> 16) & 0xFF, g = (p >> 8) & 0xFF, b = p & 0xFF;
        uint32_t luma = (r * 299 + g * 587 + b * 114) / 1000;
        p = (p & 0xFF000000u) | (luma >= 128 ? 0xFFFFFFu : 0);
    }
}

HANDLE LoadBitmapImage(HINSTANCE instance, LPCSTR name, int cx, int cy) {
    res::Span data;
    res::Image image;
    if (!FindResource(instance, RT_BITMAP, name, &data) || !res::DecodeBitmap(data, &image)) return nullptr;
    if (cx < 0 || cy < 0) return nullptr;
    return gdi::CreateBitmapFromImage(Scaled(image, cx, cy));
}

HANDLE LoadIconImage(HINSTANCE instance, LPCSTR name, int cx, int cy, UINT flags) {
    res::Span group;
    std::vector<res::IconEntry> entries;
    if (!FindResource(instance, RT_GROUP_ICON, name, &group) || !res::ParseIconGroup(group, &entries)) return nullptr;
    if (cx < 0 || cy < 0) return nullptr;
    if (flags & LR_DEFAULTSIZE) {
        if (cx == 0) cx = 32;  // SM_CXICON
        if (cy == 0) cy = 32;
    }
    bool monochrome = (flags & LR_MONOCHROME) != 0;
    int chosen = res::ChooseIcon(entries, cx, cy, monochrome);
    if (chosen < 0) return nullptr;
    res::Span data;
    res::Image image;
    if (!FindResource(instance, RT_ICON, MAKEINTRESOURCE(entries[chosen].id), &data) || !res::DecodeIcon(data, &image))
        return nullptr;
    if (monochrome) {
        MakeMonochrome(&image);
        return gdi::CreateIconFromImage(Scaled(image, cx, cy));
    }
    // A class icon is shown in several sizes: keep every image of the group.
    std::vector<res::Image> family;
    for (const res::IconEntry& e : entries) {
        res::Image other;
        if (FindResource(instance, RT_ICON, MAKEINTRESOURCE(e.id), &data) && res::DecodeIcon(data, &other))
            family.push_back(std::move(other));
    }
    return gdi::CreateIconFromImage(Scaled(image, cx, cy), std::move(family));
}

}  // namespace

int WINAPI LoadStringA(HINSTANCE instance, UINT id, LPSTR buffer, int bufferMax) {
    if (!buffer || bufferMax <= 0) return 0;
    buffer[0] = '\0';
    std::string text;
    if (!kernel::IsMainModule(instance) || !res::LoadString(res::Embedded(), id, &text)) return 0;
    size_t count = text.size();
    if (count > static_cast<size_t>(bufferMax - 1)) {
        count = static_cast<size_t>(bufferMax - 1);
        // Never leave half a UTF-8 sequence: back up over continuation bytes.
        while (count > 0 && (static_cast<uint8_t>(text[count]) & 0xC0) == 0x80) --count;
    }
    std::memcpy(buffer, text.data(), count);
    buffer[count] = '\0';
    return static_cast<int>(count);
}

HACCEL WINAPI LoadAcceleratorsA(HINSTANCE instance, LPCSTR name) {
    res::Span data;
    auto table = std::make_unique<AccelTable>();
    if (!FindResource(instance, RT_ACCELERATOR, name, &data) || !res::ParseAccelerators(data, &table->entries))
        return nullptr;
    return AccelTables().Add<HACCEL>(std::move(table));
}

int WINAPI TranslateAcceleratorA(HWND window, HACCEL table, MSG* msg) {
    if (!window || !msg) return 0;
    const AccelTable* accel = AccelTables().Get(table);
    if (!accel) return 0;
    bool keyDown = msg->message == WM_KEYDOWN || msg->message == WM_SYSKEYDOWN;
    bool character = msg->message == WM_CHAR || msg->message == WM_SYSCHAR;
    if (!keyDown && !character) return 0;
    // Alt is seen in the message itself: a system key with the context code
    // (bit 29) set. Shift and Control come from the key state.
    bool alt = (msg->message == WM_SYSKEYDOWN || msg->message == WM_SYSCHAR) && ((msg->lParam >> 29) & 1);
    bool shift = user::KeyDown(VK_SHIFT), control = user::KeyDown(VK_CONTROL);
    for (const ACCEL& a : accel->entries) {
        bool virtKey = (a.fVirt & FVIRTKEY) != 0;
        if (virtKey != keyDown || a.key != msg->wParam) continue;
        if (((a.fVirt & FALT) != 0) != alt) continue;
        if (virtKey && (((a.fVirt & FSHIFT) != 0) != shift || ((a.fVirt & FCONTROL) != 0) != control)) continue;
        SendMessageA(window, WM_COMMAND, MAKEWPARAM(a.cmd, 1), 0);
        return 1;
    }
    return 0;
}

HANDLE WINAPI LoadImageA(HINSTANCE instance, LPCSTR name, UINT type, int cx, int cy, UINT flags) {
    if (flags & LR_LOADFROMFILE) return nullptr;  // the program has no files
    switch (type) {
    case IMAGE_BITMAP: return LoadBitmapImage(instance, name, cx, cy);
    case IMAGE_ICON: return LoadIconImage(instance, name, cx, cy, flags);
    default: return nullptr;
    }
}

HICON WINAPI LoadIconA(HINSTANCE instance, LPCSTR name) {
    // As on Windows, at the system's large icon size.
    return static_cast<HICON>(LoadImageA(instance, name, IMAGE_ICON, 0, 0, LR_DEFAULTSIZE));
}

HCURSOR WINAPI LoadCursorA(HINSTANCE instance, LPCSTR name) {
    // The program has no cursor of its own; the system's arrow is the only one.
    if (IS_INTRESOURCE(name) && LOWORD(reinterpret_cast<uintptr_t>(name)) == 32512) return kArrowCursor;
    return nullptr;
}

BOOL WINAPI DestroyIcon(HICON icon) {
    if (icon == kArrowCursor) return TRUE;  // shared; never destroyed
    return gdi::DestroyIconHandle(icon) ? TRUE : FALSE;
}
