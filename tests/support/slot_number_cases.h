#pragma once

#include <QList>
#include <QString>

namespace zelmor::test {

// How the new-slot chooser's text reads as a banner slot: the one table for the reader itself
// and for the window, where the text is typed (or pasted, when it holds a tab).
struct SlotNumberCase
{
    const char *name;
    QString text;
    int slot; // -1: refused, nothing may be written
};

inline QList<SlotNumberCase> slotNumberCases()
{
    return {
        {"plain", "12", 12},
        {"half rounds to even, down", "12.5", 12},
        {"half rounds to even, up", "13.5", 14},
        {"above half", "12.51", 13},
        {"blanks anywhere", " 1 2\t", 12},
        {"a pasted tab is a blank", "1\t2", 12},
        {"plus sign", "+7", 7},
        {"stops at a letter", "12abc", 12},
        {"comma is no decimal point", "1,5", 1},
        {"second point ends it", "1.5.9", 2},
        {"trailing point", "5.", 5},
        {"leading point", ".5", 0},
        {"not a number", "abc", 0},
        {"empty", "", 0},
        {"lone point", ".", 0},
        {"lowest", "0", 0},
        {"small negative rounds to 0", "-0.4", 0},
        {"highest", "255", 255},
        {"just below the top", "255.49", 255},
        {"exponent", "1e2", 100},
        {"exponent with sign", "25E-1", 2},
        {"exponent without digits", "1e", 1},
        {"hexadecimal", "&H10", 16},
        {"hexadecimal, lower case", "&hff", 255},
        {"octal", "&O17", 15},
        {"prefix without digits", "&H", 0},
        {"unknown prefix", "&X5", 0},
        {"half above the top", "255.5", -1},
        {"negative", "-1", -1},
        {"far too large", "1e300", -1},
        {"hexadecimal too large", "&H100", -1},
        {"overflows a double", "1e999", -1},
    };
}

} // namespace zelmor::test
