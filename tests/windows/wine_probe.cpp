// What the Windows tests read of the program from inside Windows (or Wine):
// the executable's resources, and the program's window and its message
// boxes, seen from a process of their own. One fact a line, "name=value".
//
//     wine_probe resources EXECUTABLE      the icon group, VERSIONINFO, manifest
//     wine_probe icon EXECUTABLE SIZE      the icon's pixels at that size
//     wine_probe window CLASS              the window of that class, its message boxes
//     wine_probe dismiss CLASS             presses OK in each of its message boxes
//     wine_probe icons [CLASS]             the system icon each of its (or those) boxes shows
//     wine_probe boxes                     the message boxes without an owner
//     wine_probe dismiss                   presses OK in each of those
//     wine_probe redraw CLASS              has the window erased and repainted
//     wine_probe hold FILE                 keeps the file open until it is ended
//     wine_probe listen                    prints what processes send the debugger, until ended
//     wine_probe closable                  a window that ends the probe when closed
//     wine_probe page TITLE                the visible controls of the window so titled
//     wine_probe press TITLE ID            clicks its button of that identifier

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

// The header of a 32-bit DIB of that size, its first row at the top.
BITMAPINFO TopDownDib(int width, int height)
{
    BITMAPINFO header{};
    header.bmiHeader.biSize = sizeof header.bmiHeader;
    header.bmiHeader.biWidth = width;
    header.bmiHeader.biHeight = -height;
    header.bmiHeader.biPlanes = 1;
    header.bmiHeader.biBitCount = 32;
    header.bmiHeader.biCompression = BI_RGB;
    return header;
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
    BITMAPINFO header = TopDownDib(size, size);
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

// The system's message box icons, by the name the probe gives each.
struct SystemIcon {
    const char* name;
    ULONG_PTR id;
};
const SystemIcon systemIcons[] = {{"warning", reinterpret_cast<ULONG_PTR>(IDI_WARNING)},
    {"error", reinterpret_cast<ULONG_PTR>(IDI_ERROR)}, {"information", reinterpret_cast<ULONG_PTR>(IDI_INFORMATION)},
    {"question", reinterpret_cast<ULONG_PTR>(IDI_QUESTION)}};

// A 32-bit top-down DIB section of that size, selected into a memory DC.
struct Canvas {
    Canvas(int width, int height) : dc(CreateCompatibleDC(nullptr))
    {
        BITMAPINFO header = TopDownDib(width, height);
        bitmap = CreateDIBSection(dc, &header, DIB_RGB_COLORS, reinterpret_cast<void**>(&bits), nullptr, 0);
        old = SelectObject(dc, bitmap);
        size = static_cast<std::size_t>(width) * static_cast<std::size_t>(height);
    }
    ~Canvas()
    {
        SelectObject(dc, old);
        DeleteObject(bitmap);
        DeleteDC(dc);
    }
    Canvas(const Canvas&) = delete;
    Canvas& operator=(const Canvas&) = delete;
    // The pixels' colours, without the unused top byte.
    std::vector<DWORD> Pixels() const
    {
        GdiFlush();
        std::vector<DWORD> pixels(bits, bits + size);
        for (DWORD& pixel : pixels)
            pixel &= 0xFFFFFF;
        return pixels;
    }
    HDC dc;
    HBITMAP bitmap = nullptr;
    HGDIOBJ old = nullptr;
    DWORD* bits = nullptr;
    std::size_t size = 0;
};

// Which of the system's icons the message box shows, as the screen shows
// it: its icon control's pixels in the box's window against each icon
// drawn on the colour beside the control. "none" without a visible icon, "other" where none
// matches. (Another process's icon handle cannot be read here: the screen
// is what the user sees anyway.)
BOOL CALLBACK FindIconControl(HWND control, LPARAM found)
{
    wchar_t className[64] = {};
    GetClassNameW(control, className, 64);
    if (_wcsicmp(className, L"Static") != 0 || (GetWindowLongW(control, GWL_STYLE) & SS_TYPEMASK) != SS_ICON)
        return TRUE;
    *reinterpret_cast<HWND*>(found) = control;
    return FALSE;
}

std::string BoxIcon(HWND box)
{
    // The message box's icon is its static control of the icon style.
    HWND control = nullptr;
    EnumChildWindows(box, FindIconControl, reinterpret_cast<LPARAM>(&control));
    RECT area{}, outer{};
    if (!control || !IsWindowVisible(control) || !GetWindowRect(control, &area) || !GetWindowRect(box, &outer))
        return "none";
    const int width = area.right - area.left, height = area.bottom - area.top;
    if (width <= 0 || height <= 0)
        return "none";
    // Read through the box's own window, from its top-left corner: where
    // the window manager has moved it is no matter.
    const int left = area.left - outer.left, top = area.top - outer.top;
    const HDC window = GetWindowDC(box);
    Canvas shown(width, height);
    BitBlt(shown.dc, 0, 0, width, height, window, left, top, SRCCOPY);
    const COLORREF beside = GetPixel(window, left - 1, top);
    ReleaseDC(box, window);
    const std::vector<DWORD> pixels = shown.Pixels();
    for (const SystemIcon& icon : systemIcons) {
        Canvas drawn(width, height);
        const HBRUSH background = CreateSolidBrush(beside);
        const RECT all{0, 0, width, height};
        FillRect(drawn.dc, &all, background);
        DeleteObject(background);
        DrawIconEx(drawn.dc, 0, 0, LoadIconW(nullptr, MAKEINTRESOURCEW(icon.id)), width, height, 0, nullptr, DI_NORMAL);
        if (drawn.Pixels() == pixels)
            return icon.name;
    }
    return "other";
}

BOOL CALLBACK CollectButton(HWND control, LPARAM buttons)
{
    wchar_t className[64] = {};
    GetClassNameW(control, className, 64);
    if (_wcsicmp(className, L"Button") == 0 && IsWindowVisible(control)) {
        auto* list = reinterpret_cast<std::string*>(buttons);
        list->append(list->empty() ? "" : ",").append(std::to_string(GetDlgCtrlID(control)));
    }
    return TRUE;
}

// The identifiers of the box's visible buttons (IDOK is 1, IDCANCEL 2).
std::string BoxButtons(HWND box)
{
    std::string buttons;
    EnumChildWindows(box, CollectButton, reinterpret_cast<LPARAM>(&buttons));
    return buttons;
}

// The message boxes of that owner (nullptr: those without one): "boxes=N",
// then "box=TEXT" for each (the text's line breaks as spaces), its title,
// whether it is shown, its buttons, whether it is the foreground window,
// and where it stands from the origin.
void PrintBoxes(HWND owner, POINT origin)
{
    const std::vector<HWND> boxes = MessageBoxesOf(owner);
    std::printf("boxes=%zu\n", boxes.size());
    for (const HWND box : boxes) {
        // A message box's text is its static control 0xFFFF.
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
        std::printf("box.buttons=%s\n", BoxButtons(box).c_str());
        std::printf("box.foreground=%d\n", GetForegroundWindow() == box ? 1 : 0);
        // Where it stands, from the origin.
        RECT area{};
        GetWindowRect(box, &area);
        std::printf("box.area=%ld,%ld,%ld,%ld\n", area.left - origin.x, area.top - origin.y, area.right - area.left,
            area.bottom - area.top);
    }
}

// The window's class style and client area, the system's button face and
// icon sizes, and
// its message boxes, each from the client area's top-left corner.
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
    PrintBoxes(window, origin);
    return 0;
}

// The system icon each message box of the window of that class shows, or,
// with none, of each box without an owner: "box.icon=NAME".
int PrintBoxIcons(const char* className)
{
    for (const HWND box : MessageBoxesOf(className ? FindProgramWindow(className) : nullptr))
        std::printf("box.icon=%s\n", BoxIcon(box).c_str());
    return 0;
}

// Marks the whole window to be erased and repainted, as a window above it
// going away does.
int Redraw(const char* className)
{
    return RedrawWindow(FindProgramWindow(className), nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE) ? 0 : 1;
}

// Presses OK in each message box of the window of that class, or, with
// none, in each box without an owner.
int Dismiss(const char* className)
{
    for (const HWND box : MessageBoxesOf(className ? FindProgramWindow(className) : nullptr))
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

// Listens as a debugger's monitor does, on the system's DBWIN buffer, for
// what processes send the debugger (OutputDebugString), and prints each
// string as "debug=TEXT", its line breaks as \\n. Says "listening=1" once
// it is, and listens until it is ended.
int Listen()
{
    struct Buffer {
        DWORD process;
        char text[4096 - sizeof(DWORD)];
    };
    const HANDLE mapping =
        CreateFileMappingW(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, sizeof(Buffer), L"DBWIN_BUFFER");
    const HANDLE bufferReady = CreateEventW(nullptr, FALSE, FALSE, L"DBWIN_BUFFER_READY");
    const HANDLE dataReady = CreateEventW(nullptr, FALSE, FALSE, L"DBWIN_DATA_READY");
    if (!mapping || !bufferReady || !dataReady || GetLastError() == ERROR_ALREADY_EXISTS) {
        std::fprintf(stderr, "wine_probe: cannot listen (error %lu)\n", GetLastError());
        return 1;
    }
    const auto* buffer = static_cast<const Buffer*>(MapViewOfFile(mapping, FILE_MAP_READ, 0, 0, sizeof(Buffer)));
    if (!buffer)
        return 1;
    std::printf("listening=1\n");
    std::fflush(stdout);
    for (;;) {
        SetEvent(bufferReady);
        if (WaitForSingleObject(dataReady, INFINITE) != WAIT_OBJECT_0)
            return 1;
        // The monitor is given the string in the system's ANSI code page.
        const std::size_t length = strnlen(buffer->text, sizeof buffer->text);
        const int size = MultiByteToWideChar(CP_ACP, 0, buffer->text, static_cast<int>(length), nullptr, 0);
        std::wstring text(static_cast<std::size_t>(size), L'\0');
        MultiByteToWideChar(CP_ACP, 0, buffer->text, static_cast<int>(length), text.data(), size);
        std::string line = Utf8(text.c_str(), size);
        for (std::size_t at = 0; (at = line.find('\n', at)) != std::string::npos; at += 2)
            line.replace(at, 1, "\\n");
        std::printf("debug=%s\n", line.c_str());
        std::fflush(stdout);
    }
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

BOOL CALLBACK PrintControl(HWND control, LPARAM)
{
    if (IsWindowVisible(control)) {
        wchar_t text[1024] = {};
        // An edit control keeps its text itself: asked for it, as another
        // process must.
        SendMessageTimeoutW(control, WM_GETTEXT, 1024, reinterpret_cast<LPARAM>(text), SMTO_ABORTIFHUNG, 5000, nullptr);
        std::string line = Utf8(text);
        for (char& c : line)
            if (c == '\r' || c == '\n')
                c = ' ';
        std::printf("control=%d %s\n", GetDlgCtrlID(control), line.c_str());
    }
    return TRUE;
}

struct TitledWindow {
    std::wstring title;
    HWND window;
};

BOOL CALLBACK MatchTitle(HWND window, LPARAM found)
{
    auto* titled = reinterpret_cast<TitledWindow*>(found);
    wchar_t title[256] = {};
    GetWindowTextW(window, title, 256);
    if (IsWindowVisible(window) && std::wcsncmp(title, titled->title.c_str(), titled->title.size()) == 0) {
        titled->window = window;
        return FALSE;
    }
    return TRUE;
}

// The visible top-level window whose title begins with that text, or none.
HWND FindTitled(const char* title)
{
    TitledWindow found{Utf16(title), nullptr};
    EnumWindows(MatchTitle, reinterpret_cast<LPARAM>(&found));
    return found.window;
}

// The visible controls of the top-level window whose title begins with
// that text, its pages' included: "control=ID TEXT" each. Status 1 where
// there is no such window.
int PrintPage(const char* title)
{
    const HWND window = FindTitled(title);
    if (!window)
        return 1;
    EnumChildWindows(window, PrintControl, 0);
    return 0;
}

// Clicks the button of that identifier in the top-level window whose title
// begins with that text, as the user does.
int Press(const char* title, int id)
{
    const HWND window = FindTitled(title);
    const HWND button = window ? GetDlgItem(window, id) : nullptr;
    if (!button)
        return 1;
    PostMessageW(button, BM_CLICK, 0, 0);
    return 0;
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
    if (command == "dismiss" && argc <= 3)
        return Dismiss(argc == 3 ? argv[2] : nullptr);
    if (command == "icons" && argc <= 3)
        return PrintBoxIcons(argc == 3 ? argv[2] : nullptr);
    if (command == "boxes" && argc == 2) {
        PrintBoxes(nullptr, POINT{0, 0});
        return 0;
    }
    if (command == "redraw" && argc == 3)
        return Redraw(argv[2]);
    if (command == "hold" && argc == 3)
        return Hold(argv[2]);
    if (command == "closable" && argc == 2)
        return Closable();
    if (command == "listen" && argc == 2)
        return Listen();
    if (command == "page" && argc == 3)
        return PrintPage(argv[2]);
    if (command == "press" && argc == 4)
        return Press(argv[2], std::atoi(argv[3]));
    std::fprintf(stderr,
        "usage: wine_probe resources|icon|window|icons|boxes|dismiss|redraw|hold|closable|listen|page|press ...\n");
    return 2;
}
