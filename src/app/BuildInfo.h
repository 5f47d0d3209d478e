#pragma once

/*  The build number and build date, stamped into a generated source file at every build (see
    cmake/WriteBuildInfo.cmake), so that a cached object file never carries an old date. */
struct BuildInfo
{
    /** The build number: the CI job's, else the number of commits of the checkout. */
    static const char* getNumber() noexcept;

    /** The day of the build in the form "Feb 2 2026". */
    static const char* getDate() noexcept;
};
