// Old name of a window, kept only while the start-up tests still use it.
#pragma once
#include "consoles_window.h"

using TF_ustMSH = zire::refdata::ConsolesWindow;
