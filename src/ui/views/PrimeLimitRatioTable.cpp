#include "ui/views/PrimeLimitRatioTable.h"

#include <algorithm>

namespace
{
    PrimeLimitRatioTable::Table powersOfTwo()
    {
        PrimeLimitRatioTable::Table table;

        for (int a = 1; a < PrimeLimitRatioTable::termLimit; a *= 2)
        {
            table.push_back ({ a, 1 });
            table.push_back ({ 1, a });
        }

        return table;
    }

    /** 1/1, then for every power of the prime the products with each base entry's
        numerator and their reciprocals, in power order and then base order. */
    PrimeLimitRatioTable::Table multiplesOf (int prime, const PrimeLimitRatioTable::Table& base)
    {
        PrimeLimitRatioTable::Table table { { 1, 1 } };

        for (int power = prime; power < PrimeLimitRatioTable::termLimit; power *= prime)
        {
            for (const auto& entry : base)
            {
                const int numerator = power * entry.numerator;

                if (numerator < PrimeLimitRatioTable::termLimit)
                {
                    table.push_back ({ numerator, entry.denominator });
                    table.push_back ({ entry.denominator, numerator });
                }
            }
        }

        return table;
    }
}

std::vector<PrimeLimitRatioTable::Table> PrimeLimitRatioTable::buildTables (int lastTable)
{
    lastTable = std::clamp (lastTable, 0, (int) primes.size());

    std::vector<Table> tables;
    tables.reserve ((size_t) lastTable + 1);
    tables.push_back (powersOfTwo());

    // The base of table k is every table before it, in order; it grows by one table per step.
    Table base = tables.front();

    for (int k = 1; k <= lastTable; ++k)
    {
        tables.push_back (multiplesOf (primes[(size_t) k - 1], base));

        if (k < lastTable)
            base.insert (base.end(), tables.back().begin(), tables.back().end());
    }

    return tables;
}

PrimeLimitRatioTable::Table PrimeLimitRatioTable::join (const std::vector<Table>& tables)
{
    size_t size = 0;

    for (const auto& table : tables)
        size += table.size();

    Table joined;
    joined.reserve (size);

    for (const auto& table : tables)
        joined.insert (joined.end(), table.begin(), table.end());

    return joined;
}
