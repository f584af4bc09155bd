// The one list of the settings holds every member of Settings once, in the order in which
// Settings declares them, and each edited setting on a row of its own.

#include "sim/settings_table.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <set>
#include <string>

namespace {

size_t OffsetOf(const SettingField& field) {
  static const Settings kSettings{};
  const auto* base = reinterpret_cast<const std::byte*>(&kSettings);
  const auto* member = field.Integer()
                           ? reinterpret_cast<const std::byte*>(&(kSettings.*field.integer_member))
                           : reinterpret_cast<const std::byte*>(&(kSettings.*field.real_member));
  return static_cast<size_t>(member - base);
}

// Where a member of type T is placed in a record after a char: its alignment there, which
// for a double is 4 on 32-bit x86 and 8 elsewhere.
template <typename T>
struct AfterAChar {
  char c;
  T member;
};

TEST(SettingsTable, ListsEveryMemberOnceInDeclarationOrder) {
  // Laid out member after member, each at its alignment: a member left out leaves a gap.
  size_t end = 0;
  for (const SettingField& field : kSettingsTable) {
    const size_t size = field.Integer() ? sizeof(int32_t) : sizeof(double);
    const size_t alignment = field.Integer() ? offsetof(AfterAChar<int32_t>, member)
                                             : offsetof(AfterAChar<double>, member);
    const size_t at = (end + alignment - 1) / alignment * alignment;
    EXPECT_EQ(OffsetOf(field), at) << field.name;
    EXPECT_EQ(field.Integer(), field.integer_member != nullptr) << field.name;
    EXPECT_EQ(!field.Integer(), field.real_member != nullptr) << field.name;
    end = at + size;
  }
  EXPECT_EQ((end + alignof(Settings) - 1) / alignof(Settings) * alignof(Settings),
            sizeof(Settings));
}

TEST(SettingsTable, EachEditedSettingHasARowALabelAndARange) {
  std::set<int32_t> rows;
  std::set<std::string> names;
  for (const SettingField& field : kSettingsTable) {
    EXPECT_TRUE(names.insert(field.name).second) << field.name;
    if (!field.Edited()) {
      EXPECT_STREQ(field.label, "") << field.name;
      continue;
    }
    EXPECT_TRUE(rows.insert(field.row).second) << field.name;
    EXPECT_NE(std::string(field.label), "") << field.name;
    EXPECT_LT(field.minimum, field.maximum) << field.name;
    EXPECT_EQ(&SettingOfRow(field.row), &field);
  }
  EXPECT_EQ(rows, (std::set<int32_t>{1, 2, 3, 4, 5, 6, 7, 8}));
  const auto edited = EditedSettings();
  EXPECT_STREQ(edited.front()->name, "EnergyFactor");
  EXPECT_STREQ(edited.back()->name, "NeighbourCount");
}

TEST(SettingsTable, AValueIsReadAsTheProgramHoldsIt) {
  World world{};
  SetDefaults(world);
  EXPECT_EQ(SettingOfRow(1).ValueIn(world.Settings), 20.0);
  EXPECT_EQ(SettingOfRow(5).ValueIn(world.Settings), 0.1);
}

}  // namespace
