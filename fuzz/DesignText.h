#pragma once

#include <string>
#include <vector>

#include "Design.h"

namespace fuzzing {

/// Every field of `design` and the builder's `warnings` as one text, so that two reads of the
/// same bytes can be compared whole.
std::string DesignText(const quorbel::Design& design, const std::vector<std::string>& warnings);

/// Aborts, so that libFuzzer keeps the input, when a property of the finished design that the
/// session and the format modules rely on does not hold.
void CheckDesign(const quorbel::Design& design);

}  // namespace fuzzing
