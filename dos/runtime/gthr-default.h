/* One thread: the run-time's locks and keys do nothing. */
#pragma once
#include "gthr-single.h"
