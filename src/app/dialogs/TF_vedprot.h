// Old name of a window, kept only while the start-up tests still use it.
#pragma once
#include "trace_dialog.h"

using TF_vedprot = zire::dialogs::TraceDialog;
