/*
 * Checks counting and lookup on a list of three items and at the edges: an index just past the
 * end, a negative index, an empty list and nullptr.
 */
#include "ui/multi_string.h"

#include <gtest/gtest.h>

namespace {

TEST(MultiString, CountAndItems) {
  const char* Three = "One\0Two\0Three\0";  // the literal's own NUL ends the list
  EXPECT_EQ(CountMultiString(Three), 3);
  EXPECT_STREQ(GetMultiStringItem(Three, 0), "One");
  EXPECT_STREQ(GetMultiStringItem(Three, 2), "Three");
  EXPECT_EQ(GetMultiStringItem(Three, 3), nullptr);
  EXPECT_EQ(GetMultiStringItem(Three, -1), nullptr);
  EXPECT_EQ(CountMultiString(""), 0);
  EXPECT_EQ(GetMultiStringItem("", 0), nullptr);
  EXPECT_EQ(CountMultiString(nullptr), 0);
  EXPECT_EQ(GetMultiStringItem(nullptr, 0), nullptr);
}

}  // namespace
