/*
 * Checks valueAs<T>, which reads a platform Value as T and yields an empty optional when the Value
 * holds nothing T can represent exactly. A parameterised suite drives one table of numbers through
 * three integer widths. The plain tests cover booleans, geometry objects, lists of strings and the
 * raw Value itself.
 */
#include "engine/accessibility/value_cast.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

namespace vitrail {
namespace {

using lumora::platform::Array;
using lumora::platform::Number;
using lumora::platform::Value;

// One row of the integer table: the input and the expected result for each of the three target
// types, where nullopt means no conversion.
struct IntegerCase {
  const char* name;
  Value value;
  std::optional<std::int64_t> asInt64;
  std::optional<std::uint32_t> asUInt32;
  std::optional<std::int32_t> asInt32;
  // Lets gtest print a failing row by its name rather than by its bytes.
  friend void PrintTo(const IntegerCase& c, std::ostream* os) { *os << c.name; }
};

class IntegerConversionTest : public ::testing::TestWithParam<IntegerCase> {};

// Numbers convert to an integer type only when exactly representable in it.
TEST_P(IntegerConversionTest, ConvertsOnlyExactlyRepresentableNumbers) {
  const IntegerCase& c = GetParam();
  EXPECT_EQ(valueAs<std::int64_t>(c.value), c.asInt64);
  EXPECT_EQ(valueAs<std::uint32_t>(c.value), c.asUInt32);
  EXPECT_EQ(valueAs<std::int32_t>(c.value), c.asInt32);
}

// Worked rows: 3'000'000'000 fits int64 and uint32 but exceeds int32's maximum of 2'147'483'647,
// so only asInt32 is empty. -1 fails uint32, which has no negatives. 7.0 converts because it has
// no fraction, while 5.5 does not. The lambda names each instance after its row.
INSTANTIATE_TEST_SUITE_P(
    Numbers, IntegerConversionTest,
    ::testing::Values(
        IntegerCase{"integer", Value(42), 42, 42u, 42}, IntegerCase{"negative", Value(-1), -1, std::nullopt, -1},
        IntegerCase{"wholeDouble", Value(7.0), 7, 7u, 7},
        IntegerCase{"fraction", Value(5.5), std::nullopt, std::nullopt, std::nullopt},
        IntegerCase{"aboveInt32", Value(std::int64_t{3'000'000'000}), 3'000'000'000, 3'000'000'000u, std::nullopt},
        IntegerCase{"aboveUInt32", Value(std::int64_t{5'000'000'000}), 5'000'000'000, std::nullopt, std::nullopt},
        IntegerCase{"nan", Value(std::nan("")), std::nullopt, std::nullopt, std::nullopt},
        IntegerCase{"string", Value("12"), std::nullopt, std::nullopt, std::nullopt},
        IntegerCase{"absent", Value(), std::nullopt, std::nullopt, std::nullopt}),
    [](const auto& param) { return std::string(param.param.name); });

TEST(ValueCastTest, BooleanReadsFromBooleansAndFromZeroOrOne) {
  EXPECT_EQ(valueAs<bool>(Value(true)), true);
  // The numbers 0 and 1 read as false and true. Any other number, such as 2, yields nothing, and a
  // string is never parsed.
  EXPECT_EQ(valueAs<bool>(Value(0)), false);
  EXPECT_EQ(valueAs<bool>(Value(1)), true);
  EXPECT_EQ(valueAs<bool>(Value(2)), std::nullopt);
  EXPECT_EQ(valueAs<bool>(Value("true")), std::nullopt);
}

TEST(ValueCastTest, PointAndSizeConvertOnlyFromValueObjectsOfTheirOwnType) {
  const Value point = lumora::platform::Point{3, 4};
  EXPECT_EQ(valueAs<lumora::platform::Point>(point), (lumora::platform::Point{3, 4}));
  // A Point-valued object does not convert to Size, and a bare number does not become a Point.
  EXPECT_EQ(valueAs<lumora::platform::Size>(point), std::nullopt);
  EXPECT_EQ(valueAs<lumora::platform::Point>(Value(3.0)), std::nullopt);
}

TEST(ValueCastTest, ListConvertsOnlyWhenEveryItemDoes) {
  EXPECT_EQ(valueAs<std::vector<std::string>>(Value(Array{"a", "b"})), (std::vector<std::string>{"a", "b"}));
  // A single non-string item makes the whole list fail, and a bare string is not treated as a
  // one-item list.
  EXPECT_EQ(valueAs<std::vector<std::string>>(Value(Array{"a", 1})), std::nullopt);
  EXPECT_EQ(valueAs<std::vector<std::string>>(Value("a")), std::nullopt);
}

TEST(ValueCastTest, RawValueIsAbsentOnlyForTheAbsentValue) {
  // Only the absent Value gives nullopt; false is a present value and comes back unchanged.
  EXPECT_EQ(valueAs<Value>(Value()), std::nullopt);
  EXPECT_EQ(valueAs<Value>(Value(false)), Value(false));
}

}  // namespace
}  // namespace vitrail
