// What every test file includes besides Zire's own headers, compiled once.
#pragma once

#include "zire_pch.h"

#include <gtest/gtest.h>
