/*
 * Checks parsing against a table of texts, where nullopt means the text must be refused, then
 * formatting and one round trip from parts to text and back.
 */
#include "ftn/address.h"

#include <gtest/gtest.h>

namespace ftn {
namespace {

TEST(Address, ParsesTheTwoFormsAndRefusesTheRest) {
  struct Case {
    std::string_view text;
    std::optional<Address> expected;
  };
  // 65535 is the largest part. 65536 also has five digits and fails on its range, while 000002
  // fails on its digit count alone.
  const Case cases[] = {
      {"2:250/1", Address{2, 250, 1, 0}},
      {"21:1/100.7", Address{21, 1, 100, 7}},
      {"1:2/3.0", Address{1, 2, 3, 0}},
      {"65535:65535/65535.65535", Address{65535, 65535, 65535, 65535}},
      {"0:0/0", Address{0, 0, 0, 0}},
      {"", std::nullopt},
      {"2:250", std::nullopt},
      {"2/250:1", std::nullopt},
      {"2:250/1.", std::nullopt},
      {"2:250/1 ", std::nullopt},
      {" 2:250/1", std::nullopt},
      {"2:250/1@fidonet", std::nullopt},
      {"65536:1/1", std::nullopt},
      {"000002:1/1", std::nullopt},
      {"2:-1/1", std::nullopt},
      {"2:250/1.2.3", std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(parseAddress(c.text), c.expected) << c.text;
}

TEST(Address, FormatsThePointOnlyWhenThereIsOne) {
  EXPECT_EQ(formatAddress({2, 250, 1, 0}), "2:250/1");
  EXPECT_EQ(formatAddress({21, 1, 100, 7}), "21:1/100.7");
  EXPECT_EQ(parseAddress(formatAddress({3, 4, 5, 6})), (Address{3, 4, 5, 6}));
}

}  // namespace
}  // namespace ftn
