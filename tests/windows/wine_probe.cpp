// What the Windows tests read of the program from inside Windows (or Wine):
// the executable's resources, and the program's window and its message
// boxes, seen from a process of their own. One fact a line, "name=value".
//
//     wine_probe resources EXECUTABLE      the icon group, VERSIONINFO, manifest
//     wine_probe icon EXECUTABLE SIZE      the icon's pixels at that size
//     wine_probe window CLASS              the window of that class, its message boxes
//     wine_probe dismiss CLASS             presses OK in each of its message boxes
//     wine_probe redraw CLASS              has the window erased and repainted
//     wine_probe hold FILE                 keeps the file open until it is ended
//     wine_probe closable                  a window that ends the probe when closed

#define WIN32_LEAN_AND_MEAN
#define NOMINMAX
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <cwchar>
#include <string>
#include <vector>

namespace {

std::string Utf8(const wchar_t* text, int length = -1)
{
    const int size = WideCharToMultiByte(CP_UTF8, 0, text, length, nullptr, 0, nullptr, nullptr);
    std::string utf8(static_cast<std::size_t>(size), '\0');
    WideCharToMultiByte(CP_UTF8, 0, text, length, utf8.data(), size, nullptr, nullptr);
    if (length < 0 && !utf8.empty())
        utf8.pop_back();
    return utf8;
}

std::wstring Utf16(const char* text)
{
    const int size = MultiByteToWideChar(CP_UTF8, 0, text, -1, nullptr, 0);
    std::wstring utf16(static_cast<std::size_t>(size), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, text, -1, utf16.data(), size);
    utf16.pop_back();
    return utf16;
}

// The executable's resources, without running it.
HMODULE OpenResources(const char* path)
{
    const HMODULE module =
        LoadLibraryExW(Utf16(path).c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE | LOAD_LIBRARY_AS_IMAGE_RESOURCE);
    if (!module) {
        std::fprintf(stderr, "wine_probe: cannot open %s (error %lu)\n", path, GetLastError());
        std::exit(2);
    }
    return module;
}

const void* Resource(HMODULE module, LPCWSTR type, LPCWSTR name, DWORD* size)
{
    const HRSRC found = FindResourceW(module, name, type);
    if (!found)
        return nullptr;
    *size = SizeofResource(module, found);
    return LockResource(LoadResource(module, found));
}

BOOL CALLBACK FirstName(HMODULE, LPCWSTR, LPWSTR name, LONG_PTR found)
{
    *reinterpret_cast<LPWSTR*>(found) = name;
    return FALSE;
}

#pragma pack(push, 2)
struct GroupIconEntry {
    BYTE width, height, colours, reserved;
    WORD planes, bitCount;
    DWORD bytes;
    WORD id;
};
struct GroupIcon {
    WORD reserved, type, count;
    GroupIconEntry entries[1];
};
#pragma pack(pop)

// Each image of the first icon group: "icon=WIDTHxHEIGHT BITS FORMAT" where
// FORMAT is png or bmp.
void PrintIconGroup(HMODULE module)
{
    LPWSTR name = nullptr;
    EnumResourceNamesW(module, MAKEINTRESOURCEW(14), FirstName, reinterpret_cast<LONG_PTR>(&name));
    if (!name)
        return;
    DWORD size = 0;
    const auto* group = static_cast<const GroupIcon*>(Resource(module, MAKEINTRESOURCEW(14), name, &size));
    if (!group)
        return;
    if (IS_INTRESOURCE(name))
        std::printf("icon-group=%u\n", static_cast<unsigned>(reinterpret_cast<ULONG_PTR>(name)));
    for (WORD i = 0; i < group->count; ++i) {
        const GroupIconEntry& entry = group->entries[i];
        DWORD bytes = 0;
        const auto* image = static_cast<const unsigned char*>(
            Resource(module, MAKEINTRESOURCEW(3), MAKEINTRESOURCEW(entry.id), &bytes));
        const bool png = image && bytes >= 8 && std::memcmp(image, "\x89PNG\r\n\x1a\n", 8) == 0;
        std::printf("icon=%ux%u %u %s\n", entry.width ? entry.width : 256u, entry.height ? entry.height : 256u,
            entry.bitCount, png ? "png" : "bmp");
    }
}

void PrintVersion(const char* path)
{
    const std::wstring file = Utf16(path);
    DWORD ignored = 0;
    const DWORD size = GetFileVersionInfoSizeW(file.c_str(), &ignored);
    std::vector<unsigned char> info(size);
    if (!size || !GetFileVersionInfoW(file.c_str(), 0, size, info.data()))
        return;
    VS_FIXEDFILEINFO* fixed = nullptr;
    UINT length = 0;
    if (VerQueryValueW(info.data(), L"\\", reinterpret_cast<void**>(&fixed), &length) && fixed) {
        const auto print = [](const char* name, DWORD high, DWORD low) {
            std::printf("%s=%u.%u.%u.%u\n", name, static_cast<unsigned>(HIWORD(high)),
                static_cast<unsigned>(LOWORD(high)), static_cast<unsigned>(HIWORD(low)),
                static_cast<unsigned>(LOWORD(low)));
        };
        print("fixed.FileVersion", fixed->dwFileVersionMS, fixed->dwFileVersionLS);
        print("fixed.ProductVersion", fixed->dwProductVersionMS, fixed->dwProductVersionLS);
        std::printf("fixed.FileType=%lu\n", fixed->dwFileType);
    }
    struct Translation {
        WORD language, codePage;
    }* translations = nullptr;
    if (!VerQueryValueW(info.data(), L"\\VarFileInfo\\Translation", reinterpret_cast<void**>(&translations), &length))
        return;
    for (UINT t = 0; t < length / sizeof *translations; ++t) {
        for (const wchar_t* field : {L"CompanyName", L"FileDescription", L"FileVersion", L"InternalName",
                 L"LegalCopyright", L"OriginalFilename", L"ProductName", L"ProductVersion"}) {
            wchar_t query[128];
            std::swprintf(query, 128, L"\\StringFileInfo\\%04x%04x\\%ls", translations[t].language,
                translations[t].codePage, field);
            wchar_t* value = nullptr;
            UINT chars = 0;
            if (VerQueryValueW(info.data(), query, reinterpret_cast<void**>(&value), &chars) && value)
                std::printf("version.%04x.%s=%s\n", static_cast<unsigned>(translations[t].language),
                    Utf8(field).c_str(), Utf8(value).c_str());
        }
    }
}

// The manifest, last: every line after "manifest:".
void PrintManifest(HMODULE module)
{
    DWORD size = 0;
    const auto* text = static_cast<const char*>(Resource(module, MAKEINTRESOURCEW(24), MAKEINTRESOURCEW(1), &size));
    if (text)
        std::printf("manifest:\n%.*s\n", static_cast<int>(size), text);
}

// The icon at that size as the system loads it for a window, one line of
// ARGB words a row: "pixels=WIDTHxHEIGHT" first.
int PrintIcon(const char* path, int size)
{
    const HMODULE module = OpenResources(path);
    LPWSTR name = nullptr;
    EnumResourceNamesW(module, MAKEINTRESOURCEW(14), FirstName, reinterpret_cast<LONG_PTR>(&name));
    const auto icon =
        static_cast<HICON>(name ? LoadImageW(module, name, IMAGE_ICON, size, size, LR_DEFAULTCOLOR) : nullptr);
    ICONINFO info{};
    if (!icon || !GetIconInfo(icon, &info))
        return 1;
    BITMAPINFO header{};
    header.bmiHeader.biSize = sizeof header.bmiHeader;
    header.bmiHeader.biWidth = size;
    header.bmiHeader.biHeight = -size;
    header.bmiHeader.biPlanes = 1;
    header.bmiHeader.biBitCount = 32;
    header.bmiHeader.biCompression = BI_RGB;
    std::vector<DWORD> pixels(static_cast<std::size_t>(size) * size);
    const HDC screen = GetDC(nullptr);
    const int rows = GetDIBits(screen, info.hbmColor, 0, size, pixels.data(), &header, DIB_RGB_COLORS);
    ReleaseDC(nullptr, screen);
    if (rows != size)
        return 1;
    std::printf("pixels=%dx%d\n", size, size);
    for (int y = 0; y < size; ++y) {
        for (int x = 0; x < size; ++x)
            std::printf("%s%08lx", x ? " " : "", pixels[static_cast<std::size_t>(y) * size + x]);
        std::printf("\n");
    }
    return 0;
}

struct Boxes {
    HWND owner;
    std::vector<HWND> found;
};

BOOL CALLBACK CollectBox(HWND window, LPARAM boxes)
{
    auto* collected = reinterpret_cast<Boxes*>(boxes);
    wchar_t className[64] = {};
    GetClassNameW(window, className, 64);
    if (std::wcscmp(className, L"#32770") == 0 && GetWindow(window, GW_OWNER) == collected->owner)
        collected->found.push_back(window);
    return TRUE;
}

std::vector<HWND> MessageBoxesOf(HWND owner)
{
    Boxes boxes{owner, {}};
    EnumWindows(CollectBox, reinterpret_cast<LPARAM>(&boxes));
    return boxes.found;
}

HWND FindProgramWindow(const char* className)
{
    const HWND window = FindWindowW(Utf16(className).c_str(), nullptr);
    if (!window) {
        std::fprintf(stderr, "wine_probe: no window of class %s\n", className);
        std::exit(3);
    }
    return window;
}

// The window's class style and client area, the system's button face and
// icon sizes, and
// its message boxes: "boxes=N", then "box=TEXT" for each (the text's line
// breaks as spaces) and whether it is a warning.
int PrintWindow(const char* className)
{
    const HWND window = FindProgramWindow(className);
    std::printf("class.style=%#lx\n", static_cast<unsigned long>(GetClassLongPtrW(window, GCL_STYLE)));
    // The client area, from the outer frame's top-left corner.
    RECT outer{}, inner{};
    POINT origin{0, 0};
    GetWindowRect(window, &outer);
    GetClientRect(window, &inner);
    ClientToScreen(window, &origin);
    std::printf("client=%ld,%ld,%ld,%ld\n", origin.x - outer.left, origin.y - outer.top, inner.right, inner.bottom);
    const COLORREF face = GetSysColor(COLOR_BTNFACE);
    std::printf("button-face=%u,%u,%u\n", GetRValue(face), GetGValue(face), GetBValue(face));
    std::printf("icon-size=%dx%d\n", GetSystemMetrics(SM_CXICON), GetSystemMetrics(SM_CYICON));
    std::printf("small-icon-size=%dx%d\n", GetSystemMetrics(SM_CXSMICON), GetSystemMetrics(SM_CYSMICON));
    const HDC screen = GetDC(nullptr);
    std::printf("dpi=%d\n", GetDeviceCaps(screen, LOGPIXELSY));
    ReleaseDC(nullptr, screen);
    const std::vector<HWND> boxes = MessageBoxesOf(window);
    std::printf("boxes=%zu\n", boxes.size());
    for (const HWND box : boxes) {
        // A message box's text is its static control 0xFFFF; its icon, the
        // warning's, is control 0x14.
        wchar_t text[1024] = {};
        GetDlgItemTextW(box, 0xFFFF, text, 1024);
        std::string line = Utf8(text);
        for (char& c : line)
            if (c == '\r' || c == '\n')
                c = ' ';
        std::printf("box=%s\n", line.c_str());
        wchar_t title[256] = {};
        GetWindowTextW(box, title, 256);
        std::printf("box.title=%s\n", Utf8(title).c_str());
        std::printf("box.visible=%d\n", IsWindowVisible(box) ? 1 : 0);
        // Where it stands, from the client area's top-left corner.
        RECT area{};
        GetWindowRect(box, &area);
        std::printf("box.area=%ld,%ld,%ld,%ld\n", area.left - origin.x, area.top - origin.y, area.right - area.left,
            area.bottom - area.top);
    }
    return 0;
}

// Marks the whole window to be erased and repainted, as a window above it
// going away does.
int Redraw(const char* className)
{
    return RedrawWindow(FindProgramWindow(className), nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE) ? 0 : 1;
}

int Dismiss(const char* className)
{
    for (const HWND box : MessageBoxesOf(FindProgramWindow(className)))
        PostMessageW(box, WM_COMMAND, IDOK, 0);
    return 0;
}

// Keeps the file open, sharing only its reading, as a program that has it
// open does: it can be neither written, renamed nor deleted. Says
// "held=1" once it is, and waits to be ended.
int Hold(const char* path)
{
    const HANDLE file = CreateFileA(path, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        std::fprintf(stderr, "cannot open %s: error %lu\n", path, GetLastError());
        return 1;
    }
    std::printf("held=1\n");
    std::fflush(stdout);
    Sleep(INFINITE);
    return 0;
}

// A top-level window, as a program's: closed (WM_CLOSE, then WM_DESTROY),
// it ends the probe with 0; a quit message it was not closed for ends it
// with 3. Says "shown=1" once the window is.
bool closableDestroyed = false;

LRESULT CALLBACK ClosableProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_DESTROY) {
        closableDestroyed = true;
        PostQuitMessage(0);
        return 0;
    }
    return DefWindowProcW(window, message, wParam, lParam);
}

int Closable()
{
    WNDCLASSW windowClass{};
    windowClass.lpfnWndProc = ClosableProcedure;
    windowClass.hInstance = GetModuleHandleW(nullptr);
    windowClass.lpszClassName = L"WineProbeClosable";
    RegisterClassW(&windowClass);
    const HWND window = CreateWindowW(windowClass.lpszClassName, L"closable", WS_OVERLAPPEDWINDOW | WS_VISIBLE,
        CW_USEDEFAULT, CW_USEDEFAULT, 200, 100, nullptr, nullptr, windowClass.hInstance, nullptr);
    if (!window)
        return 1;
    std::printf("shown=1\n");
    std::fflush(stdout);
    MSG message;
    while (GetMessageW(&message, nullptr, 0, 0) > 0)
        DispatchMessageW(&message);
    return closableDestroyed ? 0 : 3;
}

}  // namespace

int main(int argc, char** argv)
{
    // Coordinates and metrics as they are, not scaled for a program that
    // does not know the DPI.
    SetProcessDPIAware();
    const std::string command = argc > 1 ? argv[1] : "";
    if (command == "resources" && argc == 3) {
        const HMODULE module = OpenResources(argv[2]);
        PrintIconGroup(module);
        PrintVersion(argv[2]);
        PrintManifest(module);
        return 0;
    }
    if (command == "icon" && argc == 4)
        return PrintIcon(argv[2], std::atoi(argv[3]));
    if (command == "window" && argc == 3)
        return PrintWindow(argv[2]);
    if (command == "dismiss" && argc == 3)
        return Dismiss(argv[2]);
    if (command == "redraw" && argc == 3)
        return Redraw(argv[2]);
    if (command == "hold" && argc == 3)
        return Hold(argv[2]);
    if (command == "closable" && argc == 2)
        return Closable();
    std::fprintf(stderr, "usage: wine_probe resources|icon|window|dismiss|redraw|hold|closable ...\n");
    return 2;
}
