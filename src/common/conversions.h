// Every text and number conversion in one include: tolerant number readers and fixed formats,
// rounding, clamping, text helpers, caption shortening and the compact date and time texts.
#pragma once

#include "common/bound_string.h"
#include "common/clamping.h"
#include "common/compact_date_text.h"
#include "common/number_locale.h"
#include "common/number_text.h"
#include "common/rounding.h"
#include "common/text_utils.h"
