# Every option and cache variable of the project, in one place, each with
# what it does. Set them with -D on the command line or in a preset
# (CMakePresets.json); docs/building.md lists them with the builds that use
# them. Those that only some builds read are declared only in those builds.

# BUILD_TESTING (from CTest, ON by default): the tests, and the harness that
# drives X servers, window managers and Wine for them.
include(CTest)

# What is built.
option(KOCH_SNOWFLAKE_WERROR "Treat the project's warnings as errors" OFF)
option(KOCH_SNOWFLAKE_SANITIZE "Build everything with AddressSanitizer and UndefinedBehaviorSanitizer" OFF)
option(KOCH_SNOWFLAKE_SCREENSHOT "Build the tool that photographs the window on a headless machine" ${BUILD_TESTING})
option(KOCH_SNOWFLAKE_BENCHMARK "Build the benchmark and its two floor programs" OFF)
# The icons: the scalable SVG always; the icon theme's PNGs drawn from it
# with rsvg-convert (OFF installs the SVG icon alone); the Windows .ico packed
# from those with icotool (the Windows build turns it on in its own build of
# the icon tools).
option(KOCH_SNOWFLAKE_PNG_ICONS "Draw the icon theme's PNG icons with rsvg-convert" ON)
option(KOCH_SNOWFLAKE_WINDOWS_ICON "Pack the Windows icon with icotool" OFF)
# The messages in the user's language, on Linux: the catalogues built with
# gettext's msgfmt and installed under share/locale.
if(NOT WIN32)
  option(KOCH_SNOWFLAKE_TRANSLATIONS "Build and install the message catalogues" ON)
endif()

# The 32-bit Windows build makes the installer for both widths, given the
# 64-bit program.
if(WIN32 AND CMAKE_SIZEOF_VOID_P EQUAL 4)
  set(KOCH_SNOWFLAKE_WINDOWS64_PROGRAM "" CACHE FILEPATH
      "The 64-bit build's koch-snowflake.exe, which the installer puts on 64-bit Windows")
endif()

if(BUILD_TESTING)
  # Where Wine runs for the tests: on this machine, or in a Debian root that
  # holds Wine with its 32-bit half (scripts/common.sh makes one).
  set(KOCH_SNOWFLAKE_WINE_ROOT "" CACHE PATH "A Debian root with Wine's 32-bit half, in which the tests run Wine")
  if(WIN32)
    # Debian ships GoogleTest as source for other targets than its own.
    set(KOCH_SNOWFLAKE_GOOGLETEST_SOURCE /usr/src/googletest CACHE PATH "GoogleTest's sources, built for Windows")
  else()
    # The Windows builds the Linux build tests under Wine, where it is told of them.
    set(KOCH_SNOWFLAKE_WINDOWS_PROGRAM "" CACHE FILEPATH "The 64-bit Windows build's koch-snowflake.exe, to test under Wine")
    set(KOCH_SNOWFLAKE_WINDOWS32_PROGRAM "" CACHE FILEPATH
        "The 32-bit Windows build's koch-snowflake.exe, to test under Wine's 32-bit half")
    set(KOCH_SNOWFLAKE_WINDOWS_INSTALLER "" CACHE FILEPATH
        "The Windows installer (made by the 32-bit Windows build), to test under Wine")
  endif()
endif()
