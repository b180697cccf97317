#pragma once

#include "Form1.h"

/// corvane's dialog, with the wire list's run options as two check boxes, and its help text.
extern const FormDefinition kCorvaneForm;
