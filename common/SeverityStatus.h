#pragma once

#include <cstdint>
#include <string>

/// The severity status: "", "W" or "E". Only ReportSeverity changes it, and only upwards; it is
/// "" at program start and never reset, so it describes the process's one run.
const std::string& SeverityStatus();

/// Raises the severity status to `level` ("W" or "E") when `code` is 99.
void ReportSeverity(int16_t code, const char* level);

/// The exit status for the run's severity status: 1 for "E", else 0.
int ExitStatus();
