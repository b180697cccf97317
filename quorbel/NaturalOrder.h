#pragma once

#include <string_view>

namespace quorbel {

/// Compares two texts in natural order: a run of ASCII digits compares by its numeric value
/// ("R2" before "R10"; "007" equals "7"), everything else byte by byte as unsigned char.
/// Gives a negative number, 0 or a positive number. Digit runs of any length work.
int NaturalCompare(std::string_view a, std::string_view b);

}  // namespace quorbel
