// Old name of a window, kept only while the start-up tests still use it.
#pragma once
#include "password_dialog.h"

using TF_parol = zire::dialogs::PasswordDialog;
