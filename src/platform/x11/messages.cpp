#include "messages.h"

#include <langinfo.h>
#include <libintl.h>
#include <unistd.h>

#include <clocale>
#include <cstdarg>
#include <cstdio>
#include <filesystem>
#include <system_error>

namespace {

constexpr const char* domain = "koch-snowflake";

// Where the catalogues are: the build tree's when the program runs from
// it, else the installed ones, found from where the executable is, or
// where it was to be installed.
std::string CatalogueFolder()
{
    namespace fs = std::filesystem;
    std::error_code error;
    const fs::path executable = fs::read_symlink("/proc/self/exe", error);
    if (!error) {
        const fs::path beside = executable.parent_path() / KOCH_SNOWFLAKE_BUILD_LOCALEDIR;
        if (fs::is_directory(beside, error))
            return beside.string();
        const fs::path installed = executable.parent_path() / KOCH_SNOWFLAKE_LOCALEDIR_FROM_BINDIR;
        if (fs::is_directory(installed, error))
            return installed.lexically_normal().string();
    }
    return KOCH_SNOWFLAKE_FULL_LOCALEDIR;
}

// The environment's charset. LC_CTYPE is taken from the environment only
// to read it, and put back at once: nothing else is to see that locale.
// (newlocale would read it without the global change, but glibc's leaks
// the search path it builds when LOCPATH is set.)
std::string EnvironmentCharset()
{
    const char* current = setlocale(LC_CTYPE, nullptr);
    const std::string previous = current ? current : "C";
    std::string charset = nl_langinfo(CODESET);
    if (setlocale(LC_CTYPE, ""))
        charset = nl_langinfo(CODESET);
    setlocale(LC_CTYPE, previous.c_str());
    return charset;
}

// Takes the language from the environment, and binds the text domain.
bool BindDomain()
{
    setlocale(LC_MESSAGES, "");
    bindtextdomain(domain, CatalogueFolder().c_str());
    bind_textdomain_codeset(domain, EnvironmentCharset().c_str());
    return true;
}

}  // namespace

const char* Tr(const char* english)
{
    static const bool bound = BindDomain();
    static_cast<void>(bound);
    return dgettext(domain, english);
}

std::string Formatted(const char* format, ...)
{
    va_list arguments;
    va_start(arguments, format);
    va_list measuring;
    va_copy(measuring, arguments);
    const int length = std::vsnprintf(nullptr, 0, format, measuring);
    va_end(measuring);
    std::string text(length > 0 ? static_cast<std::size_t>(length) : 0, '\0');
    if (length > 0)
        std::vsnprintf(text.data(), text.size() + 1, format, arguments);
    va_end(arguments);
    return text;
}
