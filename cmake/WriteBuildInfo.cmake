# Writes the build number and date into a small source file, run at every build (not only at
# configure time) so the About box never shows a stale date. The file is replaced only when its
# text changes: an unchanged stamp recompiles nothing, and a new one recompiles only that file
# (its text differs, so ccache cannot hand back an old object).
#
# Inputs: OUTPUT (the file to write), SOURCE_DIR (the repository).
# The number is KELVARA_BUILD_NUMBER from the environment when set (a CI job number), else the
# number of commits of the checkout, else the date as YYYYMMDD. The date honours
# SOURCE_DATE_EPOCH, for reproducible builds.

if(DEFINED ENV{KELVARA_BUILD_NUMBER} AND "$ENV{KELVARA_BUILD_NUMBER}" MATCHES "^[0-9]+$")
    set(build_number "$ENV{KELVARA_BUILD_NUMBER}")
else()
    set(build_number "")
    find_program(GIT_PROGRAM git)
    if(GIT_PROGRAM)
        execute_process(COMMAND ${GIT_PROGRAM} rev-list --count HEAD
            WORKING_DIRECTORY ${SOURCE_DIR}
            OUTPUT_VARIABLE build_number OUTPUT_STRIP_TRAILING_WHITESPACE
            RESULT_VARIABLE git_result ERROR_QUIET)
        if(NOT git_result EQUAL 0 OR NOT build_number MATCHES "^[0-9]+$")
            set(build_number "")
        endif()
    endif()
    if(build_number STREQUAL "")
        string(TIMESTAMP build_number "%Y%m%d" UTC)
    endif()
endif()

# "Feb 2 2026": month abbreviation (CMake's are English whatever the locale), day without a
# leading zero, year.
string(TIMESTAMP month "%b" UTC)
string(TIMESTAMP day "%d" UTC)
string(TIMESTAMP year "%Y" UTC)
math(EXPR day "${day}")
set(build_date "${month} ${day} ${year}")

set(text "// Written by cmake/WriteBuildInfo.cmake at every build; not edited by hand.
#include \"app/BuildInfo.h\"

const char* BuildInfo::getNumber() noexcept { return \"${build_number}\"; }
const char* BuildInfo::getDate() noexcept { return \"${build_date}\"; }
")

set(old_text "")
if(EXISTS "${OUTPUT}")
    file(READ "${OUTPUT}" old_text)
endif()
if(NOT old_text STREQUAL text)
    file(WRITE "${OUTPUT}" "${text}")
endif()
