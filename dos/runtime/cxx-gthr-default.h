// One thread: the C++ run-time's locks and keys do nothing.
#pragma once
#include <bits/gthr-single.h>
