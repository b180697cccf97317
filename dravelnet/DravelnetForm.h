#pragma once

#include "Form1.h"

/// dravelnet's dialog, which asks for the output file name only, and its help text.
extern const FormDefinition kDravelnetForm;
