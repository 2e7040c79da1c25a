#include "platform/enum_flags.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <type_traits>

namespace {

// Narrow on purpose: ~ must stay within the byte, not spread into an int's sign.
enum TTestFlags : uint8_t {
  tfLow = 0x01,
  tfMiddle = 0x10,
  tfHigh = 0x80,
};
DEFINE_ENUM_FLAGS(TTestFlags)

// Combinations keep the family's type, so a function taking TTestFlags takes them.
static_assert(std::is_same_v<decltype(tfLow | tfHigh), TTestFlags>);
static_assert(std::is_same_v<decltype(tfLow & tfHigh), TTestFlags>);
static_assert(std::is_same_v<decltype(~tfLow), TTestFlags>);
// And the operators work in constant expressions (masks are built from them in headers).
static_assert((tfLow | tfHigh) == 0x81);

TEST(EnumFlags, OperatorsKeepTheUnderlyingWidth) {
  EXPECT_EQ(uint8_t(~tfLow), 0xFE);
  EXPECT_EQ(uint8_t(~(tfLow | tfHigh)), 0x7E);
  EXPECT_EQ(uint8_t((tfLow | tfMiddle) & ~tfLow), 0x10);
  EXPECT_EQ(uint8_t(tfLow & tfHigh), 0);
}

TEST(EnumFlags, CompoundAssignmentsChangeTheVariable) {
  TTestFlags Flags = tfLow;
  Flags |= tfHigh;
  EXPECT_EQ(Flags, tfLow | tfHigh);
  (Flags |= tfMiddle) &= ~tfLow;  // each returns the variable itself
  EXPECT_EQ(Flags, tfMiddle | tfHigh);
  Flags &= tfLow;
  EXPECT_EQ(Flags, TTestFlags{});
}

}  // namespace
