#pragma once

// The colour helpers live with the other controls' layers; the main window's
// parts keep including them from here.
#include "platform/ui/WinColors.h"
