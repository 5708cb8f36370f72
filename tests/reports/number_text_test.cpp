// The general form of report numbers: fixed, trimmed, never an exponent.
#include "number_text.h"

#include <gtest/gtest.h>

using namespace zire::reports;

TEST(NumberText, PrintsPlainDecimalsWithoutTrailingZeros)
{
    struct Case {
        double value;
        int decimals;
        const char *text;
    };
    const Case cases[] = {
        {100000, 2, "100000"},       {200000, 2, "200000"},   {3000000, 1, "3000000"},
        {42000000, 6, "42000000"},   {260.5, 2, "260.5"},     {7.29, 2, "7.29"},
        {-100, 2, "-100"},           {0, 2, "0"},             {0.1 + 0.2, 6, "0.3"},
        {1234.5600000001, 6, "1234.56"}, {2.675, 1, "2.7"},   {-0.0000001, 6, "0"},
        {-0.004, 2, "0"},            {99999.999, 2, "100000"}, {0.000001, 6, "0.000001"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(general_number(c.value, c.decimals), QString::fromLatin1(c.text))
            << c.value << " at " << c.decimals;
}
