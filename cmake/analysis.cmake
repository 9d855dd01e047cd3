# The analysers and the formatter, run as tests on the project's own sources:
# clang-tidy on each file the build compiles, cppcheck on them all, and
# clang-format over sources and headers.
find_program(CLANG_TIDY clang-tidy REQUIRED)
find_program(CLANG_FORMAT clang-format REQUIRED)
find_program(CPPCHECK cppcheck REQUIRED)

set(analysed_dirs src tests tools)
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

if(NOT KOCH_SNOWFLAKE_SCREENSHOT)
  list(REMOVE_ITEM sources ${PROJECT_SOURCE_DIR}/tools/screenshot.cpp)
endif()

foreach(source ${sources})
  file(RELATIVE_PATH name ${PROJECT_SOURCE_DIR} ${source})
  # The build passes GCC's own warning options, which clang does not know.
  add_test(NAME "clang-tidy ${name}"
           COMMAND ${CLANG_TIDY} -p ${PROJECT_BINARY_DIR} --quiet --extra-arg=-Wno-unknown-warning-option ${source})
  set_tests_properties("clang-tidy ${name}" PROPERTIES TIMEOUT 600)
endforeach()

add_test(NAME cppcheck
         COMMAND ${CPPCHECK} --project=${PROJECT_BINARY_DIR}/compile_commands.json --library=googletest
                 --enable=warning,style,performance,portability --inline-suppr --quiet
                 --suppressions-list=${PROJECT_SOURCE_DIR}/.cppcheck-suppressions --error-exitcode=1)
set_tests_properties(cppcheck PROPERTIES TIMEOUT 600)

add_test(NAME clang-format COMMAND ${CLANG_FORMAT} --dry-run --Werror ${sources} ${headers})
