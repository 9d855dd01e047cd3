// The Windows installer under Wine, for the current user and for all users:
// a silent install puts the executable of the prefix's width, the texts and
// the uninstaller in one folder and one shortcut on the Start menu, and
// nothing else; writes one Add/Remove Programs entry, in the native registry
// view, whose fields describe what was installed; the shortcut starts the
// program; and the silent uninstall leaves the prefix's files and registry as
// they were. Installing, upgrading and uninstalling while the program runs:
// it is closed and the run succeeds, or, where it will not close, the run
// fails with its status and changes nothing. The installer's language: the
// user's, English or Russian. The prefix's width is WINEARCH's.

#include "harness/eventually.h"
#include "harness/wine.h"
#include "program_window.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <csignal>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <set>
#include <sstream>
#include <variant>

using namespace std::chrono_literals;
namespace fs = std::filesystem;

namespace {

// One prefix for the whole run: making one takes seconds. Each test waits
// for its server to end before the next starts.
WinePrefix* prefix = nullptr;

class RunPrefix : public ::testing::Environment {
public:
    void SetUp() override { prefix = new WinePrefix(); }
    void TearDown() override
    {
        delete prefix;
        prefix = nullptr;
    }
};

const auto* const registered = ::testing::AddGlobalTestEnvironment(new RunPrefix);

std::string Variable(const char* name)
{
    const char* value = std::getenv(name);
    return value ? value : "";
}

std::string ReadFile(const fs::path& path)
{
    const std::ifstream in(path, std::ios::binary);
    std::ostringstream content;
    content << in.rdbuf();
    return content.str();
}

std::string Lower(std::string text)
{
    std::ranges::transform(text, text.begin(), [](unsigned char c) { return std::tolower(c); });
    return text;
}

fs::path DriveC() { return fs::path(prefix->Path()) / "drive_c"; }

// The files and folders of drive C, relative to it, folders with a trailing
// slash; not Windows' own folder nor the temporary ones, which Wine and the
// installer's own stub use for themselves. Links are not followed.
std::set<std::string> Files()
{
    std::set<std::string> files;
    for (auto entry = fs::recursive_directory_iterator(DriveC()); entry != fs::end(entry); ++entry) {
        const std::string path = entry->path().lexically_relative(DriveC()).generic_string();
        if (path == "windows" || entry->path().filename() == "Temp") {
            entry.disable_recursion_pending();
            continue;
        }
        files.insert(entry->is_directory() && !entry->is_symlink() ? path + "/" : path);
    }
    return files;
}

// What the first set holds and the second does not.
std::set<std::string> Difference(const std::set<std::string>& first, const std::set<std::string>& second)
{
    std::set<std::string> difference;
    std::ranges::set_difference(first, second, std::inserter(difference, difference.begin()));
    return difference;
}

// A path of the prefix's drive C as Windows writes it (C:\a\b) on this side.
fs::path OnDriveC(const std::string& windowsPath)
{
    if (windowsPath.size() < 3 || std::tolower(static_cast<unsigned char>(windowsPath[0])) != 'c' ||
        windowsPath.substr(1, 2) != ":\\")
        return {};
    std::string rest = windowsPath.substr(3);
    std::ranges::replace(rest, '\\', '/');
    return DriveC() / rest;
}

// The folder drive_c/users/<user> of the one user of the prefix.
std::string UserFolder()
{
    for (const auto& entry : fs::directory_iterator(DriveC() / "users"))
        if (entry.is_directory() && entry.path().filename() != "Public")
            return "users/" + entry.path().filename().string();
    return {};
}

// A character of the Basic Multilingual Plane in UTF-8.
std::string Utf8(unsigned long c)
{
    if (c < 0x80)
        return {static_cast<char>(c)};
    if (c < 0x800)
        return {static_cast<char>(0xc0 | c >> 6), static_cast<char>(0x80 | (c & 0x3f))};
    return {static_cast<char>(0xe0 | c >> 12), static_cast<char>(0x80 | (c >> 6 & 0x3f)),
        static_cast<char>(0x80 | (c & 0x3f))};
}

// The values of a key in one of Wine's registry files (user.reg is
// HKEY_CURRENT_USER, system.reg HKEY_LOCAL_MACHINE), with the key named as
// the file names it (backslashes doubled): strings unescaped, DWORDs as
// "dword:" and their hexadecimal digits. Empty if the key is not there.
std::map<std::string, std::string> RegistryKey(const std::string& file, const std::string& key)
{
    std::map<std::string, std::string> values;
    std::istringstream lines(ReadFile(fs::path(prefix->Path()) / file));
    std::string line;
    bool inKey = false;
    while (std::getline(lines, line)) {
        if (!line.empty() && line[0] == '[') {
            inKey = line.compare(0, key.size() + 2, "[" + key + "]") == 0;
            continue;
        }
        if (!inKey || line.empty() || line[0] != '"')
            continue;
        const auto equals = line.find("\"=");
        if (equals == std::string::npos)
            continue;
        const std::string name = line.substr(1, equals - 1);
        std::string raw = line.substr(equals + 2), value;
        if (!raw.empty() && raw.front() == '"' && raw.back() == '"') {
            raw = raw.substr(1, raw.size() - 2);
            for (std::size_t i = 0; i < raw.size(); ++i) {
                // A character as it stands, or the one after a backslash
                // unless that is an x.
                if (raw[i] != '\\' || i + 1 == raw.size() || raw[i + 1] != 'x') {
                    value += raw[i] == '\\' && i + 1 < raw.size() ? raw[++i] : raw[i];
                } else {
                    ++i;
                    // \x and up to four hexadecimal digits: a UTF-16 unit.
                    std::size_t digits = 0;
                    while (digits < 4 && i + 1 + digits < raw.size() &&
                        std::isxdigit(static_cast<unsigned char>(raw[i + 1 + digits])))
                        ++digits;
                    value += digits == 0 ? "x" : Utf8(std::stoul(raw.substr(i + 1, digits), nullptr, 16));
                    i += digits;
                }
            }
        } else {
            value = raw;
        }
        values[name] = value;
    }
    return values;
}

// The program's Add/Remove Programs entry, as the registry files name it.
constexpr const char* programEntry = R"(Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\koch-snowflake)";

// The Add/Remove Programs keys of both registry files (...\Uninstall and
// the keys in it, in both views), each with its file's name. The rest Wine
// changes as it runs.
std::set<std::string> UninstallKeys()
{
    std::set<std::string> keys;
    for (const char* file : {"user.reg", "system.reg"}) {
        std::istringstream lines(ReadFile(fs::path(prefix->Path()) / file));
        std::string line;
        while (std::getline(lines, line))
            if (line.starts_with('[') && line.find(R"(\\CurrentVersion\\Uninstall)") != std::string::npos)
                keys.insert(std::string(file) + ": " + line.substr(0, line.find(']') + 1));
    }
    return keys;
}

// How many keys of both registry files name the program.
int KeysNamingTheProgram()
{
    int count = 0;
    for (const char* file : {"user.reg", "system.reg"}) {
        std::istringstream lines(Lower(ReadFile(fs::path(prefix->Path()) / file)));
        std::string line;
        while (std::getline(lines, line))
            count += line.starts_with('[') && line.find("koch") != std::string::npos;
    }
    return count;
}

// The lines of both registry files that mention the program, with the key
// each is in.
std::string RegistryMentionsOfTheProgram()
{
    std::string mentions;
    for (const char* file : {"user.reg", "system.reg"}) {
        std::istringstream lines(ReadFile(fs::path(prefix->Path()) / file));
        std::string line, key;
        while (std::getline(lines, line)) {
            if (line.starts_with('['))
                key = line;
            if (Lower(line).find("koch") != std::string::npos)
                mentions += std::string(file) + ": " + key + (line == key ? "" : " " + line) + "\n";
        }
    }
    return mentions;
}

// The machine field of a PE executable's header: 0x8664 for x86-64, 0x14c
// for i386; 0 if it is none.
unsigned PeMachine(const fs::path& path)
{
    const std::string bytes = ReadFile(path);
    const auto at = [&](std::size_t offset, int size) {
        std::uint32_t value = 0;
        for (int i = size - 1; i >= 0; --i)
            value = value << 8 | static_cast<unsigned char>(bytes.at(offset + i));
        return value;
    };
    if (bytes.size() < 0x40 || !bytes.starts_with("MZ"))
        return 0;
    const std::uint32_t header = at(0x3c, 4);
    if (bytes.size() < header + 6 || bytes.compare(header, 4, std::string("PE\0\0", 4)) != 0)
        return 0;
    return at(header + 4, 2);
}

// The text as Windows editors expect it: every line break CRLF.
std::string WithCrlf(const std::string& text)
{
    std::string converted;
    for (const char c : text) {
        if (c == '\n')
            converted += '\r';
        converted += c;
    }
    return converted;
}

// Runs wine with these arguments in the prefix, with these changes to its
// environment, and waits for it alone: a program it left running keeps the
// prefix's server. Its status, or nullopt if it outlasted its time.
std::optional<std::string> RunWineAlone(
    const std::vector<std::string>& arguments, const Process::Environment& changes = {})
{
    std::vector<std::string> argv{"wine"};
    argv.insert(argv.end(), arguments.begin(), arguments.end());
    Process::Environment environment = prefix->Environment("");
    for (const auto& [name, value] : changes)
        environment[name] = value;
    Process wine(WinePrefix::Command(argv), environment);
    const auto status = wine.Wait(120s);
    if (!status) {
        wine.Kill();
        return std::nullopt;
    }
    return DescribeStatus(*status);
}

// The same, and then waits for the prefix's server, so that whatever it
// started has ended and the registry is written out.
std::optional<std::string> RunWine(const std::vector<std::string>& arguments, const Process::Environment& changes = {})
{
    auto status = RunWineAlone(arguments, changes);
    if (!status || !prefix->WaitForServer(120s))
        return std::nullopt;
    return status;
}

// The process of the prefix that runs this executable: Wine gives a
// Windows process the executable's path as its first argument (the
// process that starts it names it later on its command line).
pid_t FindProgram(const std::string& executable)
{
    for (const auto& entry : fs::directory_iterator("/proc")) {
        const std::string name = entry.path().filename();
        if (name.find_first_not_of("0123456789") != std::string::npos)
            continue;
        const std::string commandLine = ReadFile(entry.path() / "cmdline");
        const std::string first = Lower(commandLine.substr(0, commandLine.find('\0')));
        const std::string environment = ReadFile(entry.path() / "environ");
        if (first.ends_with(Lower(executable)) &&
            environment.find(std::string("WINEPREFIX=") + prefix->Path() + '\0') != std::string::npos)
            return std::stoi(name);
    }
    return 0;
}

struct Installation {
    const char* name;
    bool allUsers;
};

void PrintTo(const Installation& installation, std::ostream* out)
{
    *out << installation.name << (installation.allUsers ? " (/AllUsers)" : "");
}

class Installer : public ::testing::TestWithParam<Installation> {
protected:
    void SetUp() override
    {
        ASSERT_NE(prefix, nullptr);
        ASSERT_NE(Variable("WINDOWS_INSTALLER"), "") << "WINDOWS_INSTALLER names no installer";
        ASSERT_EQ(RegistryMentionsOfTheProgram(), "") << "the prefix knows the program before the install";
    }

    bool allUsers() const { return GetParam().allUsers; }

    // Where the installer puts the program, and its shortcut, relative to
    // drive C.
    std::string Folder() const
    {
        return allUsers() ? "Program Files/Koch snowflake" : UserFolder() + "/AppData/Local/Programs/Koch snowflake";
    }
    std::string Shortcut() const
    {
        return (allUsers() ? std::string("ProgramData") : UserFolder() + "/AppData/Roaming") +
            "/Microsoft/Windows/Start Menu/Programs/Koch snowflake.lnk";
    }

    // The entry's registry file and key: HKLM or HKCU, the native view.
    const char* RegistryFile() const { return allUsers() ? "system.reg" : "user.reg"; }
    static constexpr const char* entry = programEntry;

    // The executable's machine the prefix's width takes.
    static unsigned NativeMachine() { return Variable("WINEARCH") == "win32" ? 0x14c : 0x8664; }
};

TEST_P(Installer, InstallsSilentlyStartsFromTheStartMenuAndUninstallsWithoutATrace)
{
    const std::set<std::string> before = Files();
    const std::set<std::string> keysBefore = UninstallKeys();
    std::vector<std::string> arguments{Variable("WINDOWS_INSTALLER"), "/S"};
    if (allUsers())
        arguments.emplace_back("/AllUsers");
    ASSERT_EQ(RunWine(arguments), "exit 0");

    // The files it added: the folder's five and the shortcut, with the
    // folders they make.
    const std::set<std::string> installed = Files();
    std::set<std::string> expected;
    for (const std::string& file : {Folder() + "/koch-snowflake.exe", Folder() + "/LICENSE.txt",
             Folder() + "/README.txt", Folder() + "/README.ru.txt", Folder() + "/uninstall.exe", Shortcut()}) {
        expected.insert(file);
        for (fs::path folder = fs::path(file).parent_path(); !folder.empty(); folder = folder.parent_path())
            if (!before.contains(folder.generic_string() + "/"))
                expected.insert(folder.generic_string() + "/");
    }
    EXPECT_EQ(Difference(installed, before), expected);
    EXPECT_EQ(Difference(before, installed), std::set<std::string>{}) << "the installer removed these";
    const fs::path folder = DriveC() / Folder();
    EXPECT_EQ(PeMachine(folder / "koch-snowflake.exe"), NativeMachine()) << "not the executable of the prefix's width";
    EXPECT_EQ(ReadFile(folder / "LICENSE.txt"), WithCrlf(ReadFile(PROJECT_SOURCE_DIR "/LICENSE")));
    EXPECT_EQ(ReadFile(folder / "README.ru.txt"), WithCrlf(ReadFile(PROJECT_SOURCE_DIR "/data/README-windows.ru.txt")));

    // One entry, in the native view, describing what is installed.
    EXPECT_EQ(KeysNamingTheProgram(), 1);
    auto values = RegistryKey(RegistryFile(), entry);
    ASSERT_FALSE(values.empty()) << "no " << entry << " in " << RegistryFile();
    // Named for whom it is, so that an install for the user and one for all
    // users are told apart in Add/Remove Programs.
    EXPECT_EQ(values["DisplayName"], allUsers() ? "Koch snowflake (all users)" : "Koch snowflake (this user)");
    EXPECT_EQ(values["DisplayVersion"], Variable("PROGRAM_VERSION"));
    EXPECT_EQ(values["Publisher"], "Koch snowflake developers");
    const std::string location = values["InstallLocation"];
    EXPECT_EQ(OnDriveC(location), folder) << location;
    EXPECT_EQ(values["DisplayIcon"], location + "\\koch-snowflake.exe");
    const std::string uninstall = "\"" + location + "\\uninstall.exe\"" + (allUsers() ? " /AllUsers" : "");
    EXPECT_EQ(values["UninstallString"], uninstall);
    EXPECT_EQ(values["QuietUninstallString"], uninstall + " /S");
    std::uintmax_t bytes = 0;
    for (const auto& file : fs::directory_iterator(folder))
        bytes += file.file_size();
    ASSERT_EQ(values["EstimatedSize"].rfind("dword:", 0), 0u) << values["EstimatedSize"];
    const long kibibytes = std::stol(values["EstimatedSize"].substr(6), nullptr, 16);
    EXPECT_LE(std::abs(kibibytes - static_cast<long>(bytes / 1024)), 4) << "for " << bytes << " bytes installed";

    // The shortcut starts the program: its caption, its frame.
    {
        XServer server;
        const WindowManager windowManager(server);
        XConnection x(server.Name());
        Process start(WinePrefix::Command({"wine", "start", "/unix", (DriveC() / Shortcut()).string()}),
            prefix->Environment(server.Name()));
        pid_t program = 0;
        ASSERT_TRUE(Eventually([&] { return (program = FindProgram("koch-snowflake.exe")) != 0; }, 30s))
            << "the shortcut started no program";
        const Window window = x.WaitForWindowOf(program, 30s);
        ASSERT_NE(window, noWindow) << "the program showed no window";
        EXPECT_EQ(x.WmName(window), caption);
        WineClientWindow client;
        ASSERT_TRUE(
            Eventually([&] { return (client = FindClientWindow(server.Name(), window)).window != noWindow; }, 10s));
        Image frame;
        EXPECT_TRUE(WaitForAFrame(x, client.window, frame));
        x.CloseThroughWindowManager(window);
        EXPECT_TRUE(prefix->WaitForServer(30s)) << "the program did not end after its window was closed";
        start.Wait(10s);
    }

    // The uninstaller, as Add/Remove Programs runs it quietly.
    std::vector<std::string> quiet{location + "\\uninstall.exe", "/S"};
    if (allUsers())
        quiet.emplace_back("/AllUsers");
    ASSERT_EQ(RunWine(quiet), "exit 0");
    const std::set<std::string> after = Files();
    EXPECT_EQ(Difference(after, before), std::set<std::string>{}) << "the uninstaller left these";
    EXPECT_EQ(Difference(before, after), std::set<std::string>{}) << "the uninstaller removed these";
    EXPECT_EQ(RegistryMentionsOfTheProgram(), "") << "the program's keys or values are left in the registry";
    const std::set<std::string> keysAfter = UninstallKeys();
    EXPECT_EQ(Difference(keysAfter, keysBefore), std::set<std::string>{}) << "the uninstaller left these keys";
    EXPECT_EQ(Difference(keysBefore, keysAfter), std::set<std::string>{}) << "the uninstaller removed these keys";
}

INSTANTIATE_TEST_SUITE_P(Wine, Installer,
    ::testing::Values(Installation{"ForTheUser", false}, Installation{"ForAllUsers", true}),
    [](const ::testing::TestParamInfo<Installation>& param) { return param.param.name; });

// The installer asks for no elevation: Windows starts it with the user's
// own rights, and only /AllUsers needs an administrator's.
TEST(InstallerManifest, RunsAsInvoker)
{
    Process wrestool({"wrestool", "-x", "--raw", "-t", "24", Variable("WINDOWS_INSTALLER")});
    const auto status = wrestool.Wait(30s);
    ASSERT_TRUE(status);
    ASSERT_EQ(DescribeStatus(*status), "exit 0") << wrestool.Stderr();
    const std::string manifest = wrestool.Stdout();
    EXPECT_NE(manifest.find(R"(requestedExecutionLevel level="asInvoker")"), std::string::npos) << manifest;
}

// The installer's version resource names the licence's copyright line, as
// the program's does, in both its languages' blocks.
TEST(InstallerVersion, NamesTheLicencesCopyright)
{
    Process wrestool({"wrestool", "-x", "--raw", "-t", "16", Variable("WINDOWS_INSTALLER")});
    const auto status = wrestool.Wait(30s);
    ASSERT_TRUE(status);
    ASSERT_EQ(DescribeStatus(*status), "exit 0") << wrestool.Stderr();
    std::string line;
    std::istringstream licence(ReadFile(PROJECT_SOURCE_DIR "/LICENSE"));
    while (std::getline(licence, line) && !line.starts_with("Copyright ")) {}
    ASSERT_EQ(line.rfind("Copyright ", 0), 0u) << "LICENSE has no copyright line";
    // The line in UTF-16LE, as the resource holds it, and its end.
    std::string utf16;
    for (const char c : line + '\0')
        utf16 += std::string{c, '\0'};
    const std::string resource = wrestool.Stdout();
    int blocks = 0;
    for (auto at = resource.find(utf16); at != std::string::npos; at = resource.find(utf16, at + 1))
        ++blocks;
    EXPECT_EQ(blocks, 2) << "the English and the Russian block name \"" << line << "\"";
}

// The files of drive C as Files() lists them, with their contents (empty
// for folders).
std::map<std::string, std::string> Tree()
{
    std::map<std::string, std::string> tree;
    for (const std::string& path : Files())
        tree[path] = path.ends_with('/') || fs::is_symlink(DriveC() / path) ? "" : ReadFile(DriveC() / path);
    return tree;
}

// The paths added, removed or changed from one tree to the other.
std::set<std::string> Changes(
    const std::map<std::string, std::string>& before, const std::map<std::string, std::string>& after)
{
    std::set<std::string> changes;
    for (const auto& [path, content] : before)
        if (!after.contains(path) || after.at(path) != content)
            changes.insert(path);
    for (const auto& [path, content] : after)
        if (!before.contains(path))
            changes.insert(path);
    return changes;
}

// A path relative to drive C as Windows writes it.
std::string OnWindows(const std::string& path)
{
    std::string windows = "C:\\" + path;
    std::ranges::replace(windows, '/', '\\');
    return windows;
}

// The uninstaller in that folder, run so that its status is seen: a copy in
// the user's temporary folder, given the installation's folder with _?=, as
// it runs itself once it has copied itself there.
std::optional<std::string> UninstallWithStatus(const std::string& folder)
{
    const fs::path temporary = DriveC() / UserFolder() / "Temp";
    fs::create_directories(temporary);
    fs::copy_file(DriveC() / folder / "uninstall.exe", temporary / "koch-snowflake-uninstall.exe",
        fs::copy_options::overwrite_existing);
    const std::string copy = OnWindows(UserFolder() + "/Temp/koch-snowflake-uninstall.exe");
    auto status = RunWineAlone({"cmd", "/c", copy + " /S _?=" + OnWindows(folder)});
    fs::remove(temporary / "koch-snowflake-uninstall.exe");
    return status;
}

// The program started from a folder of the prefix on an X server of its own,
// its window shown.
class RunningProgram {
public:
    explicit RunningProgram(const std::string& executable)
        : x_(server_.Name()),
          wine_(WinePrefix::Command({"wine", OnWindows(executable)}), prefix->Environment(server_.Name()))
    {
    }
    ~RunningProgram()
    {
        if (pid_ != 0)
            kill(pid_, SIGCONT);
        if (!wine_.Wait(1ms))
            wine_.Kill();
    }
    RunningProgram(const RunningProgram&) = delete;
    RunningProgram& operator=(const RunningProgram&) = delete;

    // Whether it has shown its window; what went wrong otherwise.
    ::testing::AssertionResult Shown()
    {
        if (!Eventually([&] { return (pid_ = FindProgram("koch-snowflake.exe")) != 0; }, 30s))
            return ::testing::AssertionFailure() << "the program did not start";
        if (x_.WaitForWindowOf(pid_, 30s) == noWindow)
            return ::testing::AssertionFailure() << "the program showed no window";
        return ::testing::AssertionSuccess();
    }

    // Stops the program as a hung one is, or lets it go on.
    void Stop() const { kill(pid_, SIGSTOP); }
    void Resume() const { kill(pid_, SIGCONT); }

    // Whether it still runs.
    bool Runs() const { return FindProgram("koch-snowflake.exe") == pid_; }

    // Its status once it has ended, or nullopt if it has not in 30 s.
    std::optional<std::string> Ended()
    {
        const auto status = wine_.Wait(30s);
        if (status)
            pid_ = 0;
        return status ? std::optional<std::string>(DescribeStatus(*status)) : std::nullopt;
    }

private:
    XServer server_;
    XConnection x_;
    Process wine_;
    pid_t pid_ = 0;
};

enum class Operation { Install, Reinstall, Upgrade, Uninstall };

// An install, reinstall, upgrade (to the next version) or uninstall, silent,
// for the user; with the program running or not, and closing when told to
// or hung; with the installed README held open by another program or not.
struct RunningCase {
    const char* name;
    Operation operation;
    bool running;
    bool closes;
    bool readmeHeld = false;
};

void PrintTo(const RunningCase& runningCase, std::ostream* out) { *out << runningCase.name; }

class WhileRunning : public ::testing::TestWithParam<RunningCase> {
protected:
    void SetUp() override
    {
        ASSERT_NE(prefix, nullptr);
        ASSERT_EQ(RegistryMentionsOfTheProgram(), "") << "the prefix knows the program before the test";
        keysBefore_ = UninstallKeys();
    }
    void TearDown() override
    {
        // Whatever a failure left is removed, for the next case.
        if (!RegistryKey("user.reg", entry).empty())
            RunWine({OnWindows(folder + "/uninstall.exe"), "/S"});
        std::error_code ignored;
        fs::remove_all(DriveC() / folder, ignored);
    }

    static constexpr const char* entry = programEntry;
    const std::string folder = UserFolder() + "/AppData/Local/Programs/Koch snowflake";
    std::set<std::string> keysBefore_;
};

// The statuses of a run that ends with the program still running, and of
// one that cannot write or remove a file.
constexpr const char* stillRunning = "exit 32";
constexpr const char* fileFailed = "exit 5";

// The README of the installation's folder held open by a program of its own
// (the probe's hold), which is ended with it.
class HeldOpen {
public:
    explicit HeldOpen(const std::string& file)
        : probe_(WinePrefix::Command({"wine", Variable("WINDOWS_PROBE"), "hold", OnWindows(file)}),
              prefix->Environment(""))
    {
    }
    ~HeldOpen()
    {
        probe_.Kill();
        probe_.Wait(30s);
    }
    HeldOpen(const HeldOpen&) = delete;
    HeldOpen& operator=(const HeldOpen&) = delete;

    // Whether the file is held; what went wrong otherwise.
    ::testing::AssertionResult Held()
    {
        if (Eventually([&] { return probe_.Stdout().find("held=1") != std::string::npos; }, 30s))
            return ::testing::AssertionSuccess();
        return ::testing::AssertionFailure() << "the probe holds no file: " << probe_.Stderr();
    }

private:
    Process probe_;
};

TEST_P(WhileRunning, ClosesTheProgramOrFailsChangingNothing)
{
    const RunningCase& test = GetParam();
    const std::string installer = Variable("WINDOWS_INSTALLER");
    if (test.operation == Operation::Install) {
        // The executable alone in the folder, as from the ZIP.
        const std::string executable = Variable("WINDOWS_PROGRAM_OF_WIDTH");
        if (executable.empty())
            GTEST_SKIP() << "WINDOWS_PROGRAM_OF_WIDTH names no executable";
        fs::create_directories(DriveC() / folder);
        fs::copy_file(executable, DriveC() / folder / "koch-snowflake.exe");
    } else {
        ASSERT_EQ(RunWine({installer, "/S"}), "exit 0");
    }
    const auto tree = Tree();
    const auto values = RegistryKey("user.reg", entry);

    std::optional<RunningProgram> program;
    if (test.running) {
        program.emplace(folder + "/koch-snowflake.exe");
        ASSERT_TRUE(program->Shown());
        if (!test.closes)
            program->Stop();
    }
    std::optional<HeldOpen> held;
    if (test.readmeHeld) {
        held.emplace(folder + "/README.txt");
        ASSERT_TRUE(held->Held());
    }
    std::optional<std::string> status;
    if (test.operation == Operation::Uninstall)
        status = UninstallWithStatus(folder);
    else
        status = RunWineAlone({test.operation == Operation::Upgrade ? Variable("UPGRADE_INSTALLER") : installer, "/S"});
    const bool fails = (test.running && !test.closes) || test.readmeHeld;
    if (test.running && !test.closes) {
        EXPECT_EQ(status, stillRunning);
        EXPECT_TRUE(program->Runs()) << "the program was ended";
        EXPECT_EQ(Changes(tree, Tree()), std::set<std::string>{}) << "changed while the program ran";
        // The close asked for is answered now.
        program->Resume();
    } else {
        EXPECT_EQ(status, test.readmeHeld ? fileFailed : "exit 0");
    }
    held.reset();
    if (program) {
        EXPECT_EQ(program->Ended(), "exit 0") << "the program did not end as closed";
    }
    ASSERT_TRUE(prefix->WaitForServer(60s));

    const auto after = Tree();
    const auto valuesAfter = RegistryKey("user.reg", entry);
    // A shortcut rewritten holds its target's new times.
    const std::string shortcut =
        UserFolder() + "/AppData/Roaming/Microsoft/Windows/Start Menu/Programs/Koch snowflake.lnk";
    std::set<std::string> changes = Changes(tree, after);
    if (tree.contains(shortcut) && after.contains(shortcut))
        changes.erase(shortcut);
    if (fails) {
        EXPECT_EQ(Changes(tree, after), std::set<std::string>{});
        EXPECT_EQ(valuesAfter, values);
        return;
    }
    switch (test.operation) {
    case Operation::Install:
        EXPECT_TRUE(after.contains(folder + "/uninstall.exe"));
        EXPECT_EQ(valuesAfter.at("DisplayVersion"), Variable("PROGRAM_VERSION"));
        break;
    case Operation::Reinstall:
        EXPECT_EQ(changes, std::set<std::string>{});
        EXPECT_EQ(valuesAfter, values);
        break;
    case Operation::Upgrade: {
        // In place: the same files, the README and the uninstaller the next
        // version's, one entry naming that version.
        EXPECT_EQ(changes, (std::set<std::string>{folder + "/README.txt", folder + "/uninstall.exe"}));
        const std::string next = Variable("UPGRADE_VERSION");
        EXPECT_NE(after.at(folder + "/README.txt").find("version " + next + ".\r\n"), std::string::npos);
        auto expected = values;
        expected["DisplayVersion"] = next;
        EXPECT_EQ(valuesAfter, expected);
        EXPECT_EQ(KeysNamingTheProgram(), 1);
        break;
    }
    case Operation::Uninstall:
        EXPECT_FALSE(fs::exists(DriveC() / folder));
        EXPECT_EQ(RegistryMentionsOfTheProgram(), "");
        EXPECT_EQ(UninstallKeys(), keysBefore_);
        break;
    }
}

INSTANTIATE_TEST_SUITE_P(Wine, WhileRunning,
    ::testing::Values(RunningCase{"InstallClosesIt", Operation::Install, true, true},
        RunningCase{"InstallWhileItHangs", Operation::Install, true, false},
        RunningCase{"ReinstallClosesIt", Operation::Reinstall, true, true},
        RunningCase{"ReinstallWhileItHangs", Operation::Reinstall, true, false},
        RunningCase{"Upgrade", Operation::Upgrade, false, true},
        RunningCase{"UpgradeClosesIt", Operation::Upgrade, true, true},
        RunningCase{"UpgradeWhileItHangs", Operation::Upgrade, true, false},
        RunningCase{"UninstallClosesIt", Operation::Uninstall, true, true},
        RunningCase{"UninstallWhileItHangs", Operation::Uninstall, true, false},
        RunningCase{"ReinstallWhileAFileIsHeld", Operation::Reinstall, false, true, true},
        RunningCase{"UninstallWhileAFileIsHeld", Operation::Uninstall, false, true, true}),
    [](const ::testing::TestParamInfo<RunningCase>& param) { return param.param.name; });

// A path of this side as Windows programs in the prefix reach it (Z:\...).
std::string OnDriveZ(const fs::path& path)
{
    std::string windows = "Z:" + path.string();
    std::ranges::replace(windows, '/', '\\');
    return windows;
}

// Runs these lines in the prefix as a batch file, as a user's script does (a
// /D= folder may hold spaces there), and reads the status the last ended
// with in full: Wine hands Linux only its low 8 bits. nullopt if it did not
// end or said no status. The prefix's server is not waited for.
std::optional<long> RunBatch(const std::vector<std::string>& lines)
{
    const std::string batch = UserFolder() + "/Temp/koch-snowflake-run.bat";
    fs::create_directories((DriveC() / batch).parent_path());
    {
        std::ofstream out(DriveC() / batch, std::ios::binary);
        for (const std::string& line : lines)
            out << "@" << line << "\r\n";
        out << "@echo status=%errorlevel%\r\n";
    }
    Process wine(WinePrefix::Command({"wine", "cmd", "/c", OnWindows(batch)}), prefix->Environment(""));
    const auto status = wine.Wait(120s);
    if (!status)
        wine.Kill();
    fs::remove(DriveC() / batch);
    const std::string out = wine.Stdout();
    const auto at = out.find("status=");
    if (!status || at == std::string::npos)
        return std::nullopt;
    return std::stol(out.substr(at + 7));
}

// The same with one line.
std::optional<long> RunCommandLine(const std::string& line) { return RunBatch({line}); }

// The installer, silent, with these arguments after /S.
std::optional<long> RunInstaller(const std::string& arguments = "", const std::string& installer = "")
{
    return RunCommandLine(OnDriveZ(installer.empty() ? Variable("WINDOWS_INSTALLER") : installer) + " /S" +
        (arguments.empty() ? "" : " ") + arguments);
}

// A small drive K: of the prefix: a tmpfs of that many KiB, mounted for the
// test (which takes root) and linked from the prefix's dosdevices.
class SmallDrive {
public:
    explicit SmallDrive(int kibibytes)
    {
        char pattern[] = "/tmp/koch-snowflake-drive-XXXXXX";
        if (!mkdtemp(pattern))
            return;
        directory_ = pattern;
        Process mount({"mount", "-t", "tmpfs", "-o", "size=" + std::to_string(kibibytes) + "k", "tmpfs", directory_});
        const auto status = mount.Wait(30s);
        mounted_ = status && DescribeStatus(*status) == "exit 0";
        if (mounted_)
            fs::create_directory_symlink(directory_, Link());
        else
            why_ = mount.Stderr();
    }
    ~SmallDrive()
    {
        std::error_code ignored;
        fs::remove(Link(), ignored);
        if (mounted_) {
            Process umount({"umount", "--lazy", directory_});
            umount.Wait(30s);
        }
        fs::remove(directory_, ignored);
    }
    SmallDrive(const SmallDrive&) = delete;
    SmallDrive& operator=(const SmallDrive&) = delete;

    // Whether it is there; why not otherwise.
    ::testing::AssertionResult Mounted() const
    {
        if (mounted_)
            return ::testing::AssertionSuccess();
        return ::testing::AssertionFailure() << "cannot mount a tmpfs (it takes root): " << why_;
    }
    const std::string& Directory() const { return directory_; }

    // Fills the drive up to that many KiB free.
    void Fill(int freeKibibytes) const
    {
        const fs::path filler = fs::path(directory_) / "filler";
        {
            std::ofstream out(filler, std::ios::binary);
            const std::string block(65536, 'x');
            while (out.write(block.data(), static_cast<std::streamsize>(block.size())) && out.flush()) {}
        }
        std::error_code ignored;
        const auto size = fs::file_size(filler, ignored);
        const auto keep = static_cast<std::uintmax_t>(freeKibibytes) * 1024;
        fs::resize_file(filler, size > keep ? size - keep : 0, ignored);
    }

    // Its files and folders (relative, folders with a trailing slash) with
    // their contents.
    std::map<std::string, std::string> Tree() const
    {
        std::map<std::string, std::string> tree;
        if (directory_.empty())
            return tree;
        for (const auto& entry : fs::recursive_directory_iterator(directory_)) {
            const std::string path = entry.path().lexically_relative(directory_).generic_string();
            tree[entry.is_directory() ? path + "/" : path] = entry.is_directory() ? "" : ReadFile(entry.path());
        }
        return tree;
    }

private:
    static fs::path Link() { return fs::path(prefix->Path()) / "dosdevices" / "k:"; }

    std::string directory_, why_;
    bool mounted_ = false;
};

// The installer shown on its first page, as a user who has started it and
// not gone on: it holds the one-installer-at-a-time mutex meanwhile.
class InteractiveInstaller {
public:
    InteractiveInstaller()
        : x_(server_.Name()),
          installer_(WinePrefix::Command({"wine", Variable("WINDOWS_INSTALLER")}), prefix->Environment(server_.Name()))
    {
    }
    ~InteractiveInstaller()
    {
        installer_.Kill();
        installer_.Wait(30s);
    }
    InteractiveInstaller(const InteractiveInstaller&) = delete;
    InteractiveInstaller& operator=(const InteractiveInstaller&) = delete;

    ::testing::AssertionResult Shown()
    {
        const std::string name = fs::path(Variable("WINDOWS_INSTALLER")).filename().string();
        pid_t pid = 0;
        if (!Eventually([&] { return (pid = FindProgram(name)) != 0; }, 30s))
            return ::testing::AssertionFailure() << "the installer did not start";
        if (x_.WaitForWindowOf(pid, 60s) == noWindow)
            return ::testing::AssertionFailure() << "the installer showed no window";
        return ::testing::AssertionSuccess();
    }

private:
    XServer server_;
    XConnection x_;
    Process installer_;
};

// What a run must leave as it was, and what each case sets up first.
enum class Setup {
    Nothing,
    InstalledOnAFullDrive,
    InstalledOnADriveNowMissing,
    SmallDrive,
    FileInTheWay,
    UsersFiles,
    AnotherInstaller,
    InstalledAndAnotherInstaller,
    LongFolderWithUsersFile
};

// A run that cannot be done: it ends with its status, and every file of
// drive C and of the small drive (same bytes), the entry and the shortcut
// are as they were, with no folder that was not there.
struct RefusedCase {
    const char* name;
    Setup setup;
    // The installer's arguments after /S; the upgrade's installer runs
    // where upgrade is set, the installation's uninstaller where uninstall
    // is.
    std::string arguments;
    bool upgrade;
    long status;
    bool uninstall = false;
};

void PrintTo(const RefusedCase& refusedCase, std::ostream* out) { *out << refusedCase.name; }

// The statuses of these runs, as docs/installer.md lists them.
constexpr long fileFailedStatus = 5;
constexpr long notOursStatus = 80;
constexpr long badFolderStatus = 161;
constexpr long anotherRunningStatus = 1618;

// The folder's path relative to drive C, for a Windows path on it.
std::string OnDriveCRelative(const std::string& windowsPath)
{
    return OnDriveC(windowsPath).lexically_relative(DriveC()).generic_string();
}

// Windows' limit on a path's length, its terminating null included; the
// longest name the installer gives a file in its folder, the program set
// aside.
constexpr std::size_t maxPath = 260;
const std::string longestName = "koch-snowflake.exe.old";

// A folder of drive C of exactly that many characters (C:\ included), made
// of folders of up to 24 characters under "Deep", each a new one.
std::string DeepFolder(std::size_t length)
{
    std::string folder = "C:\\Deep";
    for (char name = 'a'; folder.size() + 2 <= length; ++name)
        folder += "\\" + std::string(std::min<std::size_t>(24, length - folder.size() - 1), name);
    return folder;
}

// Each case starts and ends with the program nowhere in the prefix.
class InstallerCase : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_NE(prefix, nullptr);
        ASSERT_EQ(RegistryMentionsOfTheProgram(), "") << "the prefix knows the program before the test";
    }
    void TearDown() override
    {
        std::error_code ignored;
        prefix->WaitForServer(60s);
        const auto values = RegistryKey("user.reg", programEntry);
        const bool onTheDrive = values.contains("InstallLocation") && values.at("InstallLocation").starts_with("K:");
        bool uninstalled = !values.contains("InstallLocation");
        if (values.contains("InstallLocation") && (drive || !onTheDrive)) {
            // A copy of the uninstaller run so that it is waited for, as it
            // runs itself.
            const std::string location = values.at("InstallLocation");
            const std::string copy = OnWindows(UserFolder() + "/Temp/koch-snowflake-uninstall.exe");
            uninstalled = RunBatch({"copy /y \"" + location + R"(\uninstall.exe" ")" + copy + "\" >nul",
                              "\"" + copy + "\" /S _?=" + location}) == 0;
            fs::remove(DriveC() / UserFolder() / "Temp/koch-snowflake-uninstall.exe", ignored);
            // Every installation still there uninstalls.
            EXPECT_TRUE(uninstalled) << "the uninstall after the test failed";
        }
        if (!uninstalled) {
            // Only the entry and the shortcut are left to remove, for the
            // next test.
            RunCommandLine(R"(reg delete HKCU\Software\Microsoft\Windows\CurrentVersion\Uninstall\koch-snowflake /f)");
            fs::remove(
                DriveC() / UserFolder() / "AppData/Roaming/Microsoft/Windows/Start Menu/Programs/Koch snowflake.lnk",
                ignored);
        }
        prefix->WaitForServer(60s);
        drive.reset();
        for (const std::string& folder : madeByTheTest)
            fs::remove_all(DriveC() / folder, ignored);
    }

    // The folders of drive C the test made, removed after it; the small
    // drive, where it takes one.
    std::vector<std::string> madeByTheTest;
    std::optional<SmallDrive> drive;
};

class Refused : public InstallerCase, public ::testing::WithParamInterface<RefusedCase> {};

TEST_P(Refused, EndsWithItsStatusChangingNothing)
{
    const RefusedCase& test = GetParam();
    std::optional<InteractiveInstaller> first;
    switch (test.setup) {
    case Setup::Nothing:
        break;
    case Setup::InstalledOnAFullDrive:
        // Room for the installation and no more than 48 KiB besides.
        drive.emplace(4096);
        ASSERT_TRUE(drive->Mounted());
        ASSERT_EQ(RunInstaller("/D=K:\\Koch snowflake"), 0);
        ASSERT_TRUE(prefix->WaitForServer(60s));
        ASSERT_TRUE(fs::exists(fs::path(drive->Directory()) / "Koch snowflake/uninstall.exe"));
        drive->Fill(48);
        break;
    case Setup::InstalledOnADriveNowMissing:
        drive.emplace(4096);
        ASSERT_TRUE(drive->Mounted());
        ASSERT_EQ(RunInstaller("/D=K:\\Koch snowflake"), 0);
        ASSERT_TRUE(prefix->WaitForServer(60s));
        drive.reset();
        break;
    case Setup::SmallDrive:
        drive.emplace(128);
        ASSERT_TRUE(drive->Mounted());
        break;
    case Setup::FileInTheWay:
        // A file where the folder's parent would be made.
        madeByTheTest.emplace_back("in the way");
        std::ofstream(DriveC() / "in the way") << "a file\r\n";
        break;
    case Setup::UsersFiles: {
        // A folder of the user's with files of the installer's names, and
        // one named as the installer once set its files aside.
        const fs::path folder = DriveC() / "users/Public/Documents";
        fs::create_directories(folder);
        madeByTheTest.emplace_back("users/Public/Documents/README.txt");
        madeByTheTest.emplace_back("users/Public/Documents/README.txt.old");
        std::ofstream(folder / "README.txt") << "the user's own notes\r\n";
        std::ofstream(folder / "README.txt.old") << "the user's older notes\r\n";
        break;
    }
    case Setup::InstalledAndAnotherInstaller:
        ASSERT_EQ(RunInstaller(), 0);
        ASSERT_TRUE(prefix->WaitForServer(60s));
        [[fallthrough]];
    case Setup::AnotherInstaller:
        first.emplace();
        ASSERT_TRUE(first->Shown());
        break;
    case Setup::LongFolderWithUsersFile: {
        // A folder as long as the limit allows for the program set aside as
        // .old, where that name is the user's: the run would take .old1.
        const std::string folder = OnDriveCRelative(DeepFolder(maxPath - 1 - 1 - longestName.size()));
        madeByTheTest.emplace_back("Deep");
        fs::create_directories(DriveC() / folder);
        std::ofstream(DriveC() / folder / "README.txt.old") << "the user's older notes\r\n";
        break;
    }
    }
    ASSERT_TRUE(test.setup == Setup::AnotherInstaller || test.setup == Setup::InstalledAndAnotherInstaller ||
        prefix->WaitForServer(60s));
    const auto tree = Tree();
    const auto driveTree = drive ? drive->Tree() : std::map<std::string, std::string>{};
    const auto values = RegistryKey("user.reg", programEntry);
    const auto keys = UninstallKeys();

    if (test.uninstall) {
        // A copy of the uninstaller run so that its status is seen, as it
        // runs itself.
        const std::string location = values.at("InstallLocation");
        const std::string copy = OnWindows(UserFolder() + "/Temp/koch-snowflake-uninstall.exe");
        EXPECT_EQ(RunBatch({"copy /y \"" + location + R"(\uninstall.exe" ")" + copy + "\" >nul",
                      "\"" + copy + "\" /S _?=" + location}),
            test.status);
        fs::remove(DriveC() / UserFolder() / "Temp/koch-snowflake-uninstall.exe");
    } else {
        EXPECT_EQ(RunInstaller(test.arguments, test.upgrade ? Variable("UPGRADE_INSTALLER") : ""), test.status);
    }
    first.reset();
    ASSERT_TRUE(prefix->WaitForServer(60s));
    EXPECT_EQ(Changes(tree, Tree()), std::set<std::string>{});
    if (drive) {
        std::set<std::string> changes;
        const auto after = drive->Tree();
        for (const auto& path : Changes(driveTree, after))
            if (path != "filler")
                changes.insert(path);
        EXPECT_EQ(changes, std::set<std::string>{}) << "on the small drive";
    }
    EXPECT_EQ(RegistryKey("user.reg", programEntry), values);
    EXPECT_EQ(UninstallKeys(), keys);
}

INSTANTIATE_TEST_SUITE_P(Wine, Refused,
    ::testing::Values(RefusedCase{"UpgradeOnAFullDrive", Setup::InstalledOnAFullDrive, "", true, fileFailedStatus},
        RefusedCase{"InstallOnAFullDrive", Setup::SmallDrive, "/D=K:\\Koch snowflake", false, fileFailedStatus},
        RefusedCase{"InstallWhereNoFolderCanBeMade", Setup::FileInTheWay, "/D=C:\\in the way\\Koch snowflake", false,
            badFolderStatus},
        RefusedCase{"ReinstallOnADriveNowMissing", Setup::InstalledOnADriveNowMissing, "", false, fileFailedStatus},
        RefusedCase{"InstallOnAMissingDrive", Setup::Nothing, "/D=Q:\\Koch snowflake", false, badFolderStatus},
        RefusedCase{"InstallIntoADrivesRoot", Setup::Nothing, "/D=C:\\", false, badFolderStatus},
        RefusedCase{"InstallIntoADrivesRootWithoutSeparator", Setup::Nothing, "/D=C:", false, badFolderStatus},
        RefusedCase{
            "InstallIntoTheUsersFolder", Setup::UsersFiles, "/D=C:\\users\\Public\\Documents", false, notOursStatus},
        RefusedCase{"InstallWhileAnotherInstallerRuns", Setup::AnotherInstaller, "", false, anotherRunningStatus},
        RefusedCase{"UninstallWhileAnotherInstallerRuns", Setup::InstalledAndAnotherInstaller, "", false,
            anotherRunningStatus, true},
        // Folders whose longest path in the install, the program set aside,
        // would reach Windows' limit: as .old, and as .old1 where a file of
        // the user's has the name .old gives.
        RefusedCase{"InstallWhereAPathWouldReachTheLimit", Setup::Nothing,
            "/D=" + DeepFolder(maxPath - 1 - longestName.size()), false, badFolderStatus},
        RefusedCase{"InstallWhereAPathSetAsideAgainWouldReachTheLimit", Setup::LongFolderWithUsersFile,
            "/D=" + DeepFolder(maxPath - 1 - 1 - longestName.size()), false, badFolderStatus}),
    [](const ::testing::TestParamInfo<RefusedCase>& param) { return param.param.name; });

class InstallerFolder : public InstallerCase {};

// An install into a folder whose parents are missing makes them, and its
// uninstall removes them again: the prefix is as it was.
TEST_F(InstallerFolder, UninstallRemovesTheParentsTheInstallMade)
{
    madeByTheTest.emplace_back("My Apps");
    const auto tree = Tree();
    ASSERT_EQ(RunInstaller("/D=C:\\My Apps\\Koch snowflake"), 0);
    ASSERT_TRUE(prefix->WaitForServer(60s));
    ASSERT_TRUE(fs::exists(DriveC() / "My Apps/Koch snowflake/uninstall.exe"));
    ASSERT_EQ(RunCommandLine("\"C:\\My Apps\\Koch snowflake\\uninstall.exe\" /S"), 0);
    ASSERT_TRUE(prefix->WaitForServer(60s));
    EXPECT_EQ(Changes(tree, Tree()), std::set<std::string>{});
    EXPECT_EQ(RegistryMentionsOfTheProgram(), "");
}

// An upgrade goes where the installed version is, not to the default folder.
TEST_F(InstallerFolder, UpgradeTakesTheInstalledFolder)
{
    madeByTheTest.emplace_back("Snow flake");
    ASSERT_EQ(RunInstaller("/D=C:\\Snow flake"), 0);
    ASSERT_TRUE(prefix->WaitForServer(60s));
    const auto before = Tree();
    ASSERT_EQ(RunInstaller("", Variable("UPGRADE_INSTALLER")), 0);
    ASSERT_TRUE(prefix->WaitForServer(60s));
    auto changes = Changes(before, Tree());
    // A shortcut rewritten holds its target's new times.
    changes.erase(UserFolder() + "/AppData/Roaming/Microsoft/Windows/Start Menu/Programs/Koch snowflake.lnk");
    EXPECT_EQ(changes, (std::set<std::string>{"Snow flake/README.txt", "Snow flake/uninstall.exe"}));
    EXPECT_NE(
        ReadFile(DriveC() / "Snow flake/README.txt").find("version " + Variable("UPGRADE_VERSION")), std::string::npos);
    const auto values = RegistryKey("user.reg", programEntry);
    EXPECT_EQ(OnDriveCRelative(values.at("InstallLocation")), "Snow flake");
    EXPECT_EQ(values.at("DisplayVersion"), Variable("UPGRADE_VERSION"));
}

// An install into a folder as long as Windows allows for its paths, with a
// chain of new folders above it longer than a registry string of NSIS can
// name: the program starts from it; a reinstall after the folder was deleted
// by hand leaves the entry as the first install wrote it; the uninstall
// removes the whole chain.
TEST_F(InstallerFolder, UninstallRemovesADeepChainOfFoldersItMade)
{
    madeByTheTest.emplace_back("Deep");
    const std::string folder = DeepFolder(maxPath - 1 - 1 - longestName.size());
    const std::string relative = OnDriveCRelative(folder);
    const auto tree = Tree();
    ASSERT_EQ(RunInstaller("/D=" + folder), 0);
    ASSERT_TRUE(prefix->WaitForServer(60s));
    ASSERT_TRUE(fs::exists(DriveC() / relative / "uninstall.exe"));
    {
        RunningProgram program(relative + "/koch-snowflake.exe");
        EXPECT_TRUE(program.Shown());
    }
    ASSERT_TRUE(prefix->WaitForServer(60s));
    auto values = RegistryKey("user.reg", programEntry);
    fs::remove_all(DriveC() / "Deep");
    ASSERT_EQ(RunInstaller("/D=" + folder), 0);
    ASSERT_TRUE(prefix->WaitForServer(60s));
    auto again = RegistryKey("user.reg", programEntry);
    values.erase("EstimatedSize");
    again.erase("EstimatedSize");
    EXPECT_EQ(again, values);
    ASSERT_EQ(RunCommandLine(folder + "\\uninstall.exe /S"), 0);
    ASSERT_TRUE(prefix->WaitForServer(60s));
    EXPECT_EQ(Changes(tree, Tree()), std::set<std::string>{});
    EXPECT_EQ(RegistryMentionsOfTheProgram(), "");
}

// An upgrade of an install for all users in a folder of its own goes there:
// the all-users entry's folder is the program's.
TEST_F(InstallerFolder, UpgradesAnInstallForAllUsersInItsOwnFolder)
{
    madeByTheTest.emplace_back("Apps");
    const auto tree = Tree();
    ASSERT_EQ(RunInstaller("/AllUsers /D=C:\\Apps\\All"), 0);
    ASSERT_TRUE(prefix->WaitForServer(60s));
    EXPECT_EQ(RunInstaller("/AllUsers", Variable("UPGRADE_INSTALLER")), 0);
    ASSERT_TRUE(prefix->WaitForServer(60s));
    EXPECT_NE(
        ReadFile(DriveC() / "Apps/All/README.txt").find("version " + Variable("UPGRADE_VERSION")), std::string::npos);
    EXPECT_EQ(RunCommandLine(R"(C:\Apps\All\uninstall.exe /S /AllUsers)"), 0);
    ASSERT_TRUE(prefix->WaitForServer(60s));
    EXPECT_EQ(Changes(tree, Tree()), std::set<std::string>{});
    EXPECT_EQ(RegistryMentionsOfTheProgram(), "");
}

// The tests' probe run on that X server with these arguments: what it
// printed, or nullopt where it failed or did not end.
std::optional<std::string> Probe(const XServer& server, const std::vector<std::string>& arguments)
{
    std::vector<std::string> argv{"wine", Variable("WINDOWS_PROBE")};
    argv.insert(argv.end(), arguments.begin(), arguments.end());
    Process probe(WinePrefix::Command(argv), prefix->Environment(server.Name()));
    const auto status = probe.Wait(60s);
    if (!status) {
        probe.Kill();
        return std::nullopt;
    }
    if (DescribeStatus(*status) != "exit 0")
        return std::nullopt;
    return probe.Stdout();
}

// The uninstaller started as Add/Remove Programs starts it, without
// arguments: it shows its confirmation page, naming the installation's
// folder, with nothing removed yet; its Cancel leaves everything as it was.
TEST_F(InstallerFolder, InteractiveUninstallConfirmsFirstAndCancelKeepsAll)
{
    ASSERT_EQ(RunInstaller(), 0);
    ASSERT_TRUE(prefix->WaitForServer(60s));
    const auto tree = Tree();
    const auto values = RegistryKey("user.reg", programEntry);
    const std::string location = values.at("InstallLocation");
    const XServer server;
    const WindowManager windowManager(server);
    Process uninstaller(
        WinePrefix::Command({"wine", location + "\\uninstall.exe"}), prefix->Environment(server.Name()));
    const std::string title = "Koch snowflake Uninstall";
    std::optional<std::string> page;
    // Its Uninstall button (IDOK) shown.
    const auto confirming = [&] {
        return (page = Probe(server, {"page", title})) && page->find("control=1 ") != std::string::npos;
    };
    ASSERT_TRUE(Eventually(confirming, 60s, 200ms)) << page.value_or("no uninstaller window");
    EXPECT_NE(page->find(location), std::string::npos) << "not the confirmation page: " << *page;
    EXPECT_EQ(Changes(tree, Tree()), std::set<std::string>{}) << "removed before it was confirmed";
    // Cancel (IDCANCEL).
    ASSERT_TRUE(Probe(server, {"press", title, "2"}));
    EXPECT_TRUE(prefix->WaitForServer(60s)) << "the uninstaller did not end on Cancel";
    uninstaller.Wait(10s);
    EXPECT_EQ(Changes(tree, Tree()), std::set<std::string>{});
    EXPECT_EQ(RegistryKey("user.reg", programEntry), values);
}

// Files beside the installation that it did not make, named as it would
// set its own aside, are neither replaced by a reinstall nor removed by the
// uninstall.
TEST_F(InstallerFolder, KeepsTheUsersFilesBesideItsOwn)
{
    ASSERT_EQ(RunInstaller(), 0);
    ASSERT_TRUE(prefix->WaitForServer(60s));
    const std::string location = RegistryKey("user.reg", programEntry).at("InstallLocation");
    const fs::path folder = OnDriveC(location);
    const std::map<std::string, std::string> users{{"README.txt.old", "the user's notes\r\n"},
        {"koch-snowflake.exe.old", "the user's copy\r\n"}, {"LICENSE.txt.old1", "the user's licence\r\n"}};
    for (const auto& [name, content] : users)
        std::ofstream(folder / name, std::ios::binary) << content;
    madeByTheTest.push_back(folder.lexically_relative(DriveC()).generic_string());
    ASSERT_EQ(RunInstaller(), 0);
    ASSERT_TRUE(prefix->WaitForServer(60s));
    for (const auto& [name, content] : users)
        EXPECT_EQ(ReadFile(folder / name), content) << name << " after the reinstall";
    ASSERT_EQ(RunCommandLine("\"" + location + "\\uninstall.exe\" /S"), 0);
    ASSERT_TRUE(prefix->WaitForServer(60s));
    std::set<std::string> left;
    for (const auto& entry : fs::directory_iterator(folder))
        left.insert(entry.path().filename().string());
    EXPECT_EQ(left, (std::set<std::string>{"LICENSE.txt.old1", "README.txt.old", "koch-snowflake.exe.old"}));
    for (const auto& [name, content] : users)
        EXPECT_EQ(ReadFile(folder / name), content) << name << " after the uninstall";
}

// Where a run of the installer is killed, as a power cut or a crash ends
// it: once the program's new file has appeared in the folder, as it is
// written; once every file of the folder is set aside; once the
// uninstaller's new file has appeared, after the other files, as the
// uninstaller is written, before the shortcut and the entry.
enum class KillPoint { ProgramAppears, AllSetAside, UninstallerAppears };

// An install into a folder (/D=, or the default where folder is empty), or
// an upgrade of an install there, killed at that point, then run again.
struct InterruptedCase {
    const char* name;
    const char* folder;
    bool upgrade;
    KillPoint kill;
};

void PrintTo(const InterruptedCase& interruptedCase, std::ostream* out) { *out << interruptedCase.name; }

class Interrupted : public InstallerCase, public ::testing::WithParamInterface<InterruptedCase> {};

// Run again, the installer finishes or undoes the run killed part-way and
// leaves what a run that was never killed leaves: the folder's five files,
// the entry of the version run, one shortcut; and its uninstall leaves
// drive C as it was before the first install, the folders the install made
// too, and nothing of the program in the registry.
TEST_P(Interrupted, TheRunAgainLeavesWhatACleanRunLeaves)
{
    const InterruptedCase& test = GetParam();
    const std::string programs = UserFolder() + "/AppData/Local/Programs";
    const std::string folder = *test.folder != 0 ? OnDriveCRelative(test.folder) : programs + "/Koch snowflake";
    const std::string arguments = *test.folder != 0 ? std::string("/D=") + test.folder : "";
    madeByTheTest.push_back(
        folder.substr(0, folder.find('/')) == "users" ? folder : folder.substr(0, folder.find('/')));
    if (!fs::exists(DriveC() / programs))
        madeByTheTest.push_back(programs);
    const fs::path shortcut =
        DriveC() / UserFolder() / "AppData/Roaming/Microsoft/Windows/Start Menu/Programs/Koch snowflake.lnk";
    fs::create_directories(shortcut.parent_path());
    const auto tree = Tree();
    const auto keys = UninstallKeys();
    std::string installer = Variable("WINDOWS_INSTALLER");
    if (test.upgrade) {
        ASSERT_EQ(RunInstaller(arguments), 0);
        ASSERT_TRUE(prefix->WaitForServer(60s));
        installer = Variable("UPGRADE_INSTALLER");
    }
    std::vector<std::string> argv{"wine", installer, "/S"};
    if (!arguments.empty())
        argv.push_back(arguments);
    Process run(WinePrefix::Command(argv), prefix->Environment(""));
    const std::string name = fs::path(installer).filename().string();
    pid_t pid = 0;
    ASSERT_TRUE(Eventually([&] { return (pid = FindProgram(name)) != 0; }, 60s)) << "the installer did not start";
    const fs::path in = DriveC() / folder;
    const bool reached = Eventually(
        [&] {
            // An upgrade's new files appear once the old ones are set aside.
            const bool setAside = fs::exists(in / "uninstall.exe.old");
            switch (test.kill) {
            case KillPoint::ProgramAppears:
                return (setAside || !test.upgrade) && fs::exists(in / "koch-snowflake.exe");
            case KillPoint::AllSetAside:
                return setAside;
            case KillPoint::UninstallerAppears:
                return (setAside || !test.upgrade) && fs::exists(in / "uninstall.exe");
            }
            return false;
        },
        60s, 100us);
    kill(pid, SIGKILL);
    run.Wait(30s);
    ASSERT_TRUE(reached) << "the run did not get that far";
    ASSERT_TRUE(prefix->WaitForServer(60s));
    const auto values = RegistryKey("user.reg", programEntry);
    if (test.upgrade)
        EXPECT_EQ(values.at("DisplayVersion"), Variable("PROGRAM_VERSION")) << "killed after the entry";
    else
        EXPECT_TRUE(values.empty()) << "killed after the entry";

    EXPECT_EQ(RunInstaller(arguments, test.upgrade ? installer : ""), 0);
    ASSERT_TRUE(prefix->WaitForServer(60s));
    std::set<std::string> files;
    for (const auto& entry : fs::directory_iterator(in))
        files.insert(entry.path().filename().string());
    EXPECT_EQ(files,
        (std::set<std::string>{"LICENSE.txt", "README.ru.txt", "README.txt", "koch-snowflake.exe", "uninstall.exe"}));
    const std::string version = Variable(test.upgrade ? "UPGRADE_VERSION" : "PROGRAM_VERSION");
    if (test.upgrade) {
        EXPECT_NE(ReadFile(in / "README.txt").find("version " + version), std::string::npos) << "not " << version;
    }
    EXPECT_EQ(RegistryKey("user.reg", programEntry)["DisplayVersion"], version);
    EXPECT_TRUE(fs::is_regular_file(shortcut));

    EXPECT_EQ(UninstallWithStatus(folder), "exit 0");
    ASSERT_TRUE(prefix->WaitForServer(60s));
    EXPECT_EQ(Changes(tree, Tree()), std::set<std::string>{});
    EXPECT_EQ(RegistryMentionsOfTheProgram(), "");
    EXPECT_EQ(UninstallKeys(), keys);
}

INSTANTIATE_TEST_SUITE_P(Wine, Interrupted,
    ::testing::Values(
        InterruptedCase{"InstallKilledWritingTheProgram", "C:\\Apps\\Koch", false, KillPoint::ProgramAppears},
        InterruptedCase{"InstallKilledAfterTheFiles", "", false, KillPoint::UninstallerAppears},
        InterruptedCase{"UpgradeKilledAfterTheSetAside", "", true, KillPoint::AllSetAside},
        InterruptedCase{"UpgradeKilledAfterTheFiles", "C:\\Apps\\Koch", true, KillPoint::UninstallerAppears}),
    [](const ::testing::TestParamInfo<InterruptedCase>& param) { return param.param.name; });

// A silent install closes the running program as its close box does
// (WM_CLOSE, so that its window is destroyed), not by a quit message: the
// probe, standing in for the program in its folder, ends with 0 only so.
TEST_F(InstallerFolder, ClosesTheProgramAsItsCloseBoxDoes)
{
    const std::string folder = UserFolder() + "/AppData/Local/Programs/Koch snowflake";
    madeByTheTest.push_back(folder);
    fs::create_directories(DriveC() / folder);
    fs::copy_file(Variable("WINDOWS_PROBE"), DriveC() / folder / "koch-snowflake.exe");
    const XServer server;
    Process probe(WinePrefix::Command({"wine", OnWindows(folder + "/koch-snowflake.exe"), "closable"}),
        prefix->Environment(server.Name()));
    ASSERT_TRUE(Eventually([&] { return probe.Stdout().find("shown=1") != std::string::npos; }, 60s)) << probe.Stderr();
    EXPECT_EQ(RunInstaller(), 0);
    const auto status = probe.Wait(30s);
    ASSERT_TRUE(status) << "the probe was not closed";
    EXPECT_EQ(DescribeStatus(*status), "exit 0") << "not closed as its close box closes it";
}

// A language of the user's, as a locale, and the program's name, its
// entry's name for an install for the user and its publisher in it.
struct Language {
    const char* name;
    const char* locale;
    const char* programName;
    const char* entryName;
    const char* publisher;
};

void PrintTo(const Language& language, std::ostream* out) { *out << language.name << " (" << language.locale << ")"; }

// The locales that Wine takes the user's language from, made in a folder of
// their own (LOCPATH) for the whole run.
class Locales {
public:
    Locales()
    {
        char pattern[] = "/tmp/koch-snowflake-locales-XXXXXX";
        if (mkdtemp(pattern))
            directory_ = pattern;
    }
    ~Locales()
    {
        std::error_code ignored;
        fs::remove_all(directory_, ignored);
    }
    Locales(const Locales&) = delete;
    Locales& operator=(const Locales&) = delete;

    // The environment of Wine in that locale (LANG, made by localedef), or
    // what went wrong in making it.
    std::variant<Process::Environment, std::string> For(const std::string& locale)
    {
        if (!fs::exists(directory_ + "/" + locale)) {
            const std::string language = locale.substr(0, locale.find('.'));
            Process localedef({"localedef", "-i", language, "-f", "UTF-8", directory_ + "/" + locale});
            const auto status = localedef.Wait(60s);
            if (!status || DescribeStatus(*status) != "exit 0")
                return "localedef for " + locale + ": " + localedef.Stderr();
        }
        return Process::Environment{{"WINE_LOCALE", locale}, {"LOCPATH", directory_}};
    }

private:
    std::string directory_;
};

class InstallerLanguage : public ::testing::TestWithParam<Language> {
protected:
    static inline Locales* locales = nullptr;
    static void SetUpTestSuite() { locales = new Locales(); }
    static void TearDownTestSuite()
    {
        delete locales;
        locales = nullptr;
    }
};

// Installed in the user's language, the shortcut and the entry are named in
// it, the entry's publisher too; the uninstaller, run in the other language, removes them all the same.
TEST_P(InstallerLanguage, NamesTheShortcutAndTheEntryInTheUsersLanguage)
{
    ASSERT_NE(prefix, nullptr);
    ASSERT_EQ(RegistryMentionsOfTheProgram(), "") << "the prefix knows the program before the install";
    const Language& language = GetParam();
    const std::string other = language.locale == std::string("ru_RU.UTF-8") ? "en_US.UTF-8" : "ru_RU.UTF-8";
    auto installing = locales->For(language.locale);
    auto uninstalling = locales->For(other);
    ASSERT_TRUE(std::holds_alternative<Process::Environment>(installing)) << std::get<std::string>(installing);
    ASSERT_TRUE(std::holds_alternative<Process::Environment>(uninstalling)) << std::get<std::string>(uninstalling);

    const std::set<std::string> before = Files();
    ASSERT_EQ(RunWine({Variable("WINDOWS_INSTALLER"), "/S"}, std::get<Process::Environment>(installing)), "exit 0");
    const std::string programs = UserFolder() + "/AppData/Roaming/Microsoft/Windows/Start Menu/Programs/";
    const std::set<std::string> added = Difference(Files(), before);
    EXPECT_TRUE(added.contains(programs + language.programName + ".lnk"))
        << "no shortcut named " << language.programName;
    EXPECT_EQ(
        std::count_if(added.begin(), added.end(), [](const std::string& path) { return path.ends_with(".lnk"); }), 1);
    const auto values = RegistryKey("user.reg", programEntry);
    ASSERT_TRUE(values.contains("DisplayName"));
    EXPECT_EQ(values.at("DisplayName"), language.entryName);
    ASSERT_TRUE(values.contains("Publisher"));
    EXPECT_EQ(values.at("Publisher"), language.publisher);
    // The folder is named the same in every language.
    EXPECT_TRUE(added.contains(UserFolder() + "/AppData/Local/Programs/Koch snowflake/koch-snowflake.exe"));

    ASSERT_EQ(
        RunWine({values.at("InstallLocation") + "\\uninstall.exe", "/S"}, std::get<Process::Environment>(uninstalling)),
        "exit 0");
    EXPECT_EQ(Difference(Files(), before), std::set<std::string>{}) << "the uninstaller left these";
    EXPECT_EQ(RegistryMentionsOfTheProgram(), "");
}

INSTANTIATE_TEST_SUITE_P(Wine, InstallerLanguage,
    ::testing::Values(
        Language{"English", "en_US.UTF-8", "Koch snowflake", "Koch snowflake (this user)", "Koch snowflake developers"},
        Language{"Russian", "ru_RU.UTF-8", "Снежинка Коха", "Снежинка Коха (для текущего пользователя)",
            "Разработчики «Снежинки Коха»"}),
    [](const ::testing::TestParamInfo<Language>& param) { return param.param.name; });

}  // namespace
