// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Letter case of UTF-8 texts now lives in the file layer, below the catalogue that filters by it.
#include "platform/utf8_case.h"
