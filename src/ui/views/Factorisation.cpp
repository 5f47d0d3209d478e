#include "ui/views/Factorisation.h"

namespace Factorisation
{
    std::vector<int> primeFactors (int n, bool)
    {
        std::vector<int> factors;

        if (n < 3)
            return factors;

        // Set the power of two aside, so that the odd part can be divided up to its square
        // root only: pitch texts may hold numbers up to 2^31, whose plain trial division up
        // to the number itself would take seconds. The result is the same, since the power
        // of two is appended after the odd factors either way.
        int powerOfTwo = 1;
        int odd = n;

        while (odd % 2 == 0)
        {
            odd /= 2;
            powerOfTwo *= 2;
        }

        for (long long divisor = 3; divisor * divisor <= odd; divisor += 2)
        {
            while (odd % divisor == 0)
            {
                factors.push_back ((int) divisor);
                odd /= (int) divisor;
            }
        }

        if (odd >= 3)
            factors.push_back (odd);

        if (powerOfTwo >= 3)
            factors.push_back (powerOfTwo);

        return factors;
    }
}
