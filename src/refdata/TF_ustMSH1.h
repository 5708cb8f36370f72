// Old name of a window, kept only while the start-up tests still use it.
#pragma once
#include "dipsticks_window.h"

using TF_ustMSH1 = zire::refdata::DipsticksWindow;
