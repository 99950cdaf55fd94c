#include <gtest/gtest.h>

#include "fx_internal.h"
#include "fx_test_support.h"
