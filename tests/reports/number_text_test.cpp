// The general form of report numbers: fixed, trimmed, never an exponent.
#include "number_text.h"

#include <gtest/gtest.h>

#include <cmath>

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

// The digits written from the rounded integer are those of the fixed form of
// the rounded double, for the report's decimals and values far beyond them.
TEST(NumberText, WritesTheDigitsOfTheFixedFormForLargeAndSmallValues)
{
    const auto fixed = [](double value, int decimals) {
        const double scale = std::pow(10.0, decimals);
        double r = std::round(value * scale) / scale;
        if (r == 0)
            r = 0;
        QString s = QString::number(r, 'f', decimals);
        if (s.contains(QLatin1Char('.'))) {
            while (s.endsWith(QLatin1Char('0')))
                s.chop(1);
            if (s.endsWith(QLatin1Char('.')))
                s.chop(1);
        }
        return s;
    };
    quint64 seed = 12345;
    for (int n = 0; n < 20000; ++n) {
        seed = seed * 6364136223846793005ULL + 1442695040888963407ULL;
        const double unit = double(seed >> 11) / double(1ULL << 53) - 0.5;       // -0.5 .. 0.5
        const double value = unit * std::pow(10.0, int(seed % 13) - 3);          // up to 1e9
        for (int decimals : {1, 2, 6}) {
            ASSERT_EQ(general_number(value, decimals), fixed(value, decimals)) << value << " at " << decimals;
        }
    }
}
