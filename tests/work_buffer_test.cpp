#include <gtest/gtest.h>

#include "work_buffer.h"

TEST(WorkBuffer, Placeholder) { EXPECT_EQ(GetWord("\x80\0\0\0"), INT32_MIN); }
