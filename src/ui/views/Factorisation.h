#pragma once

#include <vector>

/** Trial division for placing ratios on the prime lattice. */
namespace Factorisation
{
    /** The odd prime factors of n with their multiplicity, in ascending order. The lattice
        ignores octaves, so the factor 2 is never divided out: a leftover power of two of 4 or
        more is appended last as it is (it has no direction on the lattice). 0, 1, 2 and
        negative values have no factors. The flag is kept for callers that name the choice;
        factors of 2 are dropped whatever it says. */
    std::vector<int> primeFactors (int n, bool dropFactorsOfTwo = true);
}
