/*
 * Checks descriptorFromRow against a complete row and against variants that drop or retype one key
 * at a time. fullRow gives the keys set values, and without and with copy it so that each case
 * differs in exactly one entry. Each expected descriptor therefore equals the full row's except
 * for the field under test.
 */
#include "engine/enumeration/window_list_row.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>

#include "platform/window_server.h"

namespace vitrail {
namespace {

namespace cgkey = lumora::platform::cgkey;
using lumora::platform::Dictionary;
using lumora::platform::Rect;
using lumora::platform::Value;

// Alpha 0.5 and on-screen true differ from their defaults, so losing either key shows in the
// result.
Dictionary fullRow() {
  return Dictionary{
      {cgkey::kWindowNumber, 41},
      {cgkey::kWindowName, "Inbox"},
      {cgkey::kWindowOwnerPID, 412},
      {cgkey::kWindowLayer, 0},
      {cgkey::kWindowAlpha, 0.5},
      {cgkey::kWindowIsOnscreen, true},
      {cgkey::kWindowBounds, Dictionary{{"X", 10}, {"Y", 20.5}, {"Width", 800}, {"Height", 600}}},
  };
}

Value without(const char* key) {
  Dictionary row = fullRow();
  row.erase(key);
  return row;
}

Value with(const char* key, Value value) {
  Dictionary row = fullRow();
  row[key] = std::move(value);
  return row;
}

TEST(WindowListRowTest, ConvertsEveryKey) {
  const auto descriptor = descriptorFromRow(fullRow());
  ASSERT_TRUE(descriptor);
  // Fields in aggregate order: window ID, title, bounds, owner, layer, alpha, on-screen.
  EXPECT_EQ(*descriptor, (CGWindowDescriptor{41, "Inbox", Rect{{10, 20.5}, {800, 600}}, 412, 0, 0.5, true}));
}

TEST(WindowListRowTest, RowWithoutUsableWindowNumberGivesNoDescriptor) {
  EXPECT_FALSE(descriptorFromRow(without(cgkey::kWindowNumber)));
  // A window number given as a string or as -1 is rejected like a missing one, and a value that is
  // not a dictionary gives none.
  EXPECT_FALSE(descriptorFromRow(with(cgkey::kWindowNumber, "41")));
  EXPECT_FALSE(descriptorFromRow(with(cgkey::kWindowNumber, -1)));
  EXPECT_FALSE(descriptorFromRow(Value("not a row")));
}

struct DefaultCase {
  const char* name;
  Value row;
  CGWindowDescriptor expected;
  friend void PrintTo(const DefaultCase& c, std::ostream* os) { *os << c.name; }
};

class WindowListRowDefaultTest : public ::testing::TestWithParam<DefaultCase> {};

TEST_P(WindowListRowDefaultTest, MissingOrMistypedKeyTakesItsDefault) {
  EXPECT_EQ(descriptorFromRow(GetParam().row), GetParam().expected);
}

const Rect kFrame{{10, 20.5}, {800, 600}};

// A bounds dictionary missing only Y gives 0 for Y and keeps X, Width and Height from the row.
INSTANTIATE_TEST_SUITE_P(
    Keys, WindowListRowDefaultTest,
    ::testing::Values(
        DefaultCase{"noTitle", without(cgkey::kWindowName), {41, std::nullopt, kFrame, 412, 0, 0.5, true}},
        DefaultCase{"titleNotString", with(cgkey::kWindowName, 3), {41, std::nullopt, kFrame, 412, 0, 0.5, true}},
        DefaultCase{"noOwner", without(cgkey::kWindowOwnerPID), {41, "Inbox", kFrame, 0, 0, 0.5, true}},
        DefaultCase{"noLayer", without(cgkey::kWindowLayer), {41, "Inbox", kFrame, 412, 0, 0.5, true}},
        DefaultCase{"noAlpha", without(cgkey::kWindowAlpha), {41, "Inbox", kFrame, 412, 0, 1.0, true}},
        DefaultCase{"alphaNotNumber", with(cgkey::kWindowAlpha, "0.5"), {41, "Inbox", kFrame, 412, 0, 1.0, true}},
        DefaultCase{"noOnScreen", without(cgkey::kWindowIsOnscreen), {41, "Inbox", kFrame, 412, 0, 0.5, false}},
        DefaultCase{"noBounds", without(cgkey::kWindowBounds), {41, "Inbox", Rect{}, 412, 0, 0.5, true}},
        DefaultCase{"boundsPartMissing",
                    with(cgkey::kWindowBounds, Dictionary{{"X", 10}, {"Width", 800}, {"Height", 600}}),
                    {41, "Inbox", Rect{{10, 0}, {800, 600}}, 412, 0, 0.5, true}}),
    [](const auto& param) { return std::string(param.param.name); });

}  // namespace
}  // namespace vitrail
