# The analysers and the formatter, run as tests on the project's own sources
# where they are installed: clang-tidy on each file the build compiles,
# cppcheck on them all, clang-format over sources and headers, and
# shellcheck over the shell scripts.
find_program(CLANG_TIDY clang-tidy)
find_program(CLANG_FORMAT clang-format)
find_program(CPPCHECK cppcheck)
find_program(SHELLCHECK shellcheck)
set(missing "")
foreach(tool CLANG_TIDY CLANG_FORMAT CPPCHECK SHELLCHECK)
  if(NOT ${tool})
    string(TOLOWER ${tool} name)
    string(REPLACE _ - name ${name})
    list(APPEND missing ${name})
  endif()
endforeach()
if(missing)
  list(JOIN missing ", " missing)
  message(STATUS "Not found, so not run as tests: ${missing}")
endif()

set(analysed_dirs src harness standins tests tools)
if(KOCH_SNOWFLAKE_BENCHMARK)
  list(APPEND analysed_dirs bench)
endif()
set(sources "")
set(headers "")
foreach(dir ${analysed_dirs})
  file(GLOB_RECURSE dir_sources CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/${dir}/*.cpp)
  file(GLOB_RECURSE dir_headers CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/${dir}/*.h)
  list(APPEND sources ${dir_sources})
  list(APPEND headers ${dir_headers})
endforeach()
# Only the sources this build compiles can be analysed against its
# compile commands: not those built for Windows only.
set(compiled_sources ${sources})
list(FILTER compiled_sources EXCLUDE REGEX "/(src/platform/win32|tests/windows)/")
if(NOT KOCH_SNOWFLAKE_SCREENSHOT)
  list(REMOVE_ITEM compiled_sources ${PROJECT_SOURCE_DIR}/tools/screenshot.cpp)
endif()
# The Wine tests are built only where this build is told of a Windows build.
foreach(test wine_window_test wine_installer_test)
  if(NOT TARGET ${test})
    list(REMOVE_ITEM compiled_sources ${PROJECT_SOURCE_DIR}/tests/wine/${test}.cpp)
  endif()
endforeach()

if(CLANG_TIDY)
  foreach(source ${compiled_sources})
    file(RELATIVE_PATH name ${PROJECT_SOURCE_DIR} ${source})
    # The build may pass GCC's own warning options, which clang does not know.
    add_test(NAME "clang-tidy ${name}"
             COMMAND ${CLANG_TIDY} -p ${PROJECT_BINARY_DIR} --quiet --extra-arg=-Wno-unknown-warning-option ${source})
    set_tests_properties("clang-tidy ${name}" PROPERTIES TIMEOUT 600 LABELS lint)
  endforeach()
endif()

# The clang-tidy configurations name each check they enable.
set(tidy_configs ${PROJECT_SOURCE_DIR}/.clang-tidy)
foreach(dir ${analysed_dirs})
  file(GLOB_RECURSE dir_configs CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/${dir}/.clang-tidy)
  list(APPEND tidy_configs ${dir_configs})
endforeach()
add_test(NAME clang-tidy.named_checks COMMAND bash ${PROJECT_SOURCE_DIR}/tests/named_checks_test.sh ${tidy_configs})
set_tests_properties(clang-tidy.named_checks PROPERTIES LABELS lint)

if(CPPCHECK)
  # From 2.11 cppcheck stops following a function's branches past a limit
  # unless told to follow them all, and notes where it stopped: told, it
  # analyses as the earlier versions did, at no cost measurable here.
  execute_process(COMMAND ${CPPCHECK} --version OUTPUT_VARIABLE cppcheck_version OUTPUT_STRIP_TRAILING_WHITESPACE)
  string(REGEX MATCH "[0-9]+\\.[0-9]+(\\.[0-9]+)?" cppcheck_version "${cppcheck_version}")
  set(cppcheck_level "")
  if(cppcheck_version VERSION_GREATER_EQUAL 2.11)
    set(cppcheck_level --check-level=exhaustive)
  endif()
  # Whether a value is better passed by reference depends on the pointer's
  # size cppcheck assumes, the machine's unless told: the sources are judged
  # by one platform's, 64-bit Linux, on every machine.
  add_test(NAME cppcheck
           COMMAND ${CPPCHECK} --project=${PROJECT_BINARY_DIR}/compile_commands.json --platform=unix64 --library=googletest
                   --enable=warning,style,performance,portability --inline-suppr --quiet ${cppcheck_level}
                   --suppressions-list=${PROJECT_SOURCE_DIR}/.cppcheck-suppressions --error-exitcode=1)
  set_tests_properties(cppcheck PROPERTIES TIMEOUT 600 LABELS lint)
endif()

if(CLANG_FORMAT)
  add_test(NAME clang-format COMMAND ${CLANG_FORMAT} --dry-run --Werror ${sources} ${headers})
  set_tests_properties(clang-format PROPERTIES LABELS lint)
endif()

if(SHELLCHECK)
  # The scripts, the CI entry point and the tests' and harness's scripts;
  # -x follows each script into the common.sh it sources.
  file(GLOB scripts CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/scripts/*)
  file(GLOB_RECURSE test_scripts CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/tests/*.sh ${PROJECT_SOURCE_DIR}/harness/*.sh)
  add_test(NAME shellcheck COMMAND ${SHELLCHECK} -x ${scripts} ${PROJECT_SOURCE_DIR}/.ci/run ${test_scripts})
  set_tests_properties(shellcheck PROPERTIES LABELS lint)
endif()
