#pragma once

#include <clocale>
#include <locale>
#include <string>

/*  Switches the process to a locale whose decimal separator is a comma for the lifetime of the
    object, so that text-parsing tests can prove they do not depend on the user's locale.
    Machines without such a locale installed leave the locale alone: check isActive() and skip. */
class DecimalCommaLocale
{
public:
    DecimalCommaLocale()
    {
        previousCLocale = std::setlocale (LC_ALL, nullptr);
        previousGlobal = std::locale();

        for (const auto* name : { "de_DE.UTF-8", "de_DE.utf8", "de_DE", "fr_FR.UTF-8", "fr_FR.utf8", "fr_FR",
                                  "nl_NL.UTF-8", "nl_NL.utf8", "es_ES.UTF-8", "ru_RU.UTF-8" })
        {
            if (std::setlocale (LC_ALL, name) == nullptr)
                continue;

            if (std::localeconv()->decimal_point == std::string (","))
            {
                activeName = name;
                trySetGlobalCppLocale (name);
                return;
            }
        }

        std::setlocale (LC_ALL, previousCLocale.c_str());
    }

    ~DecimalCommaLocale()
    {
        std::locale::global (previousGlobal);
        std::setlocale (LC_ALL, previousCLocale.c_str());
    }

    bool isActive() const noexcept { return ! activeName.empty(); }
    const std::string& getName() const noexcept { return activeName; }

private:
    std::string previousCLocale, activeName;
    std::locale previousGlobal;

    static void trySetGlobalCppLocale (const char* name)
    {
        try { std::locale::global (std::locale (name)); }
        catch (const std::exception&) {}
    }

    DecimalCommaLocale (const DecimalCommaLocale&) = delete;
    DecimalCommaLocale& operator= (const DecimalCommaLocale&) = delete;
};
