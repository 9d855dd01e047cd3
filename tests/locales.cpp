/*
 * Keeps a temporary folder for the object's lifetime, which localedef fills with one locale per
 * Compile call that names a charmap.
 */
#include "locales.h"

#include "harness/process.h"

#include <cstdlib>
#include <filesystem>

using namespace std::chrono_literals;

CompiledLocales::CompiledLocales()
{
    char pattern[] = "/tmp/locales-XXXXXX";
    if (mkdtemp(pattern))
        folder_ = pattern;
}

CompiledLocales::~CompiledLocales()
{
    // With an error code to fill, a failed removal is not thrown out of the destructor.
    std::error_code ignored;
    if (!folder_.empty())
        std::filesystem::remove_all(folder_, ignored);
}

::testing::AssertionResult CompiledLocales::Compile(const std::string& locale, const char* charmap)
{
    if (folder_.empty())
        return ::testing::AssertionFailure() << "no folder for the locales";
    if (!charmap)
        return ::testing::AssertionSuccess();
    // "ru_RU.KOI8-R" gives "ru_RU"; without a dot, npos keeps the whole name.
    const std::string source = locale.substr(0, locale.find('.'));
    Process localedef({"localedef", "-i", source, "-f", charmap, folder_ + "/" + locale});
    const auto status = localedef.Wait(60s);
    // An empty status has to be ruled out before it is dereferenced.
    if (!status || DescribeStatus(*status) != "exit 0")
        return ::testing::AssertionFailure() << "localedef for " << locale << ": " << localedef.Stderr();
    return ::testing::AssertionSuccess();
}
