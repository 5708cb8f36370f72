// Writes the GTAB and TIPTC script of the supplied database from a table of tank-car shells;
// with --import, adds a depot's own tables to an existing database (import.cpp).
#include "import.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

namespace {

struct Shell {
    std::string name;
    double diameter_mm = 0;
    double cylinder_mm = 0;
    double head_mm = 0;
    double nominal_l = 0;
    std::string source;
};

// A full car must reproduce its nominal volume within the calibration error
// that R_POGR assumes for a tank car's table.
constexpr double calibration_error_pct = 0.4;

// Litres in a horizontal cylinder with two semi-ellipsoidal heads, filled to h mm.
double litres_at(const Shell &s, double h)
{
    const double r = s.diameter_mm / 2;
    h = std::clamp(h, 0.0, s.diameter_mm);
    const double segment = r * r * std::acos((r - h) / r) - (r - h) * std::sqrt(std::max(0.0, 2 * r * h - h * h));
    const double heads = (s.head_mm / r) * M_PI * h * h * (3 * r - h) / 3;
    return (segment * s.cylinder_mm + heads) / 1e6;
}

// Characters of a UTF-8 name: the console carries a type as four Windows-1251
// characters, one byte each, whatever the bytes of the table's text.
size_t characters(const std::string &utf8)
{
    return static_cast<size_t>(std::count_if(utf8.begin(), utf8.end(),
                                             [](char c) { return (static_cast<unsigned char>(c) & 0xC0) != 0x80; }));
}

int top_cm(const Shell &s) { return static_cast<int>(std::ceil(s.diameter_mm / 10)); }

bool read_table(std::istream &in, std::vector<Shell> &shells)
{
    std::string line;
    int line_no = 0;
    while (std::getline(in, line)) {
        ++line_no;
        const auto first = line.find_first_not_of(" \t\r");
        if (first == std::string::npos || line[first] == '#')
            continue;
        std::istringstream fields(line);
        Shell s;
        if (!(fields >> s.name >> s.diameter_mm >> s.cylinder_mm >> s.head_mm >> s.nominal_l)) {
            std::cerr << "line " << line_no << ": expected name, diameter, cylinder, head, nominal litres\n";
            return false;
        }
        std::getline(fields >> std::ws, s.source);
        if (characters(s.name) > 4 || s.diameter_mm <= 0 || s.cylinder_mm < 0 || s.head_mm < 0 || s.nominal_l <= 0) {
            std::cerr << "line " << line_no << ": name of at most 4 characters and positive sizes expected\n";
            return false;
        }
        shells.push_back(s);
    }
    return !shells.empty();
}

} // namespace

int main(int argc, char **argv)
{
    for (int i = 1; i < argc; ++i)
        if (std::string(argv[i]).rfind("--import", 0) == 0)
            return run_import(argc, argv);
    if (argc != 2) {
        std::cerr << "usage: zire-gtab TANKCARS.txt > 03_gtab.sql\n"
                     "       zire-gtab --import FILE.csv [--database PATH] [--replace] [--nominal LITRES] [--force]\n"
                     "                 [--plot FILE.png] [--dry-run]\n";
        return 2;
    }
    std::ifstream in(argv[1]);
    std::vector<Shell> shells;
    if (!in || !read_table(in, shells)) {
        std::cerr << "zire-gtab: cannot read a table of types from " << argv[1] << '\n';
        return 1;
    }

    std::printf("/* Calibration table GTAB and the tank-car types TIPTC, written by zire-gtab\n"
                "   from db/tankcars.txt (the dimensions and their sources are there).\n"
                "   GTAB: URO is the fill height in whole centimetres; column k holds the\n"
                "   type whose TIPTC.NUM is k, in litres at 20 C. Row URO=0 holds each\n"
                "   type's top (the centimetre of its inner diameter); the row above the\n"
                "   top repeats the full volume, so a height in the top centimetre is answered.\n\n");
    for (const Shell &s : shells) {
        const double full = litres_at(s, s.diameter_mm);
        const double off = (full - s.nominal_l) / s.nominal_l * 100;
        std::printf("   %-4s D %.0f mm, cylinder %.0f mm, heads %.0f mm: full %.0f l, nominal %.0f l (%+.2f %%)\n",
                    s.name.c_str(), s.diameter_mm, s.cylinder_mm, s.head_mm, full, s.nominal_l, off);
        if (std::fabs(off) > calibration_error_pct) {
            std::cerr << "zire-gtab: type " << s.name << " misses its nominal volume by " << off << " %\n";
            return 1;
        }
    }
    std::printf("*/\n\n");

    std::printf("create table GTAB (\n  URO integer");
    for (size_t k = 1; k <= shells.size(); ++k)
        std::printf(",\n  T%zu integer", k);
    std::printf("\n);\ncreate index GTAB_URO on GTAB (URO);\ncommit;\n\n");

    for (size_t k = 0; k < shells.size(); ++k)
        std::printf("insert into TIPTC(NAME,NUM) values('%s',%zu);\n", shells[k].name.c_str(), k + 1);
    std::printf("\n");

    int last = 0;
    for (const Shell &s : shells)
        last = std::max(last, top_cm(s) + 1);
    for (int uro = 0; uro <= last; ++uro) {
        std::printf("insert into GTAB values(%d", uro);
        for (const Shell &s : shells) {
            const long value = uro == 0 ? top_cm(s) : std::lround(litres_at(s, uro * 10.0));
            std::printf(",%ld", value);
        }
        std::printf(");\n");
    }
    std::printf("commit;\n");
    return 0;
}
