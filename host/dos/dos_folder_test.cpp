#include "host/dos/dos_folder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <set>

#include "host/dos/dos_names.h"
#include "host/dos/dos_testing.h"

namespace host {
namespace {

std::vector<TDosEntry> Named(std::vector<std::string> hosts) {
  std::vector<TDosEntry> entries;
  for (const std::string& h : hosts) entries.push_back({h, {}, {}});
  NameFolderEntries(entries);
  return entries;
}

const TDosEntry& EntryOf(const std::vector<TDosEntry>& entries, const std::string& host) {
  for (const TDosEntry& e : entries) {
    if (e.Host == host) return e;
  }
  static const TDosEntry none;
  ADD_FAILURE() << "no entry " << host;
  return none;
}

const std::vector<std::string> kHosts = {"README.TXT", "readme.txt", "Long File Name.txt", "Long File Names.txt",
                                         "LONGFI~1.TXT", "日本.txt", "Отчёт.doc", "notes"};

TEST(DosFolderTest, RealShortNamesWinAndTheRestCountUp) {
  const std::vector<TDosEntry> e = Named(kHosts);
  struct TCase {
    std::string Host, Long, Short;
  };
  const TCase cases[] = {
      {"README.TXT", "README.TXT", "README.TXT"},
      {"readme.txt", "readme.txt", "README~1.TXT"},  // its upper-case form is taken
      {"LONGFI~1.TXT", "LONGFI~1.TXT", "LONGFI~1.TXT"},
      {"Long File Name.txt", "Long File Name.txt", "LONGFI~2.TXT"},
      {"Long File Names.txt", "Long File Names.txt", "LONGFI~3.TXT"},
      {"Отчёт.doc", Oem("Отчёт.doc"), Oem("ОТЧЁТ.DOC")},
      {"notes", "notes", "NOTES"},
  };
  for (const TCase& c : cases) {
    EXPECT_EQ(EntryOf(e, c.Host).Long, c.Long) << c.Host;
    EXPECT_EQ(EntryOf(e, c.Host).Short, c.Short) << c.Host;
  }
  const TDosEntry& alias = EntryOf(e, "日本.txt");
  EXPECT_TRUE(IsShortName(alias.Short));
  EXPECT_EQ(alias.Long, alias.Short);
  std::set<std::string> shorts;
  for (const TDosEntry& x : e) EXPECT_TRUE(shorts.insert(FoldDosName(x.Short)).second) << x.Short;
}

TEST(DosFolderTest, NamesDoNotDependOnListingOrder) {
  const std::vector<TDosEntry> first = Named(kHosts);
  std::vector<std::string> shuffled = kHosts;
  std::mt19937 random(7);
  for (int round = 0; round < 5; ++round) {
    std::shuffle(shuffled.begin(), shuffled.end(), random);
    const std::vector<TDosEntry> again = Named(shuffled);
    for (const TDosEntry& e : first) EXPECT_EQ(EntryOf(again, e.Host).Short, e.Short);
  }
}

TEST(DosFolderTest, LookupPrefersTheExactName) {
  const std::vector<TDosEntry> e = Named({"Foo", "FOO", "Long File Name.txt", "日本.txt"});
  auto hostOf = [&](const std::string& dos) {
    const int i = FindFolderEntry(e, dos);
    return i < 0 ? std::string("-") : e[size_t(i)].Host;
  };
  EXPECT_EQ(hostOf("Foo"), "Foo");
  EXPECT_EQ(hostOf("FOO"), "FOO");
  EXPECT_NE(hostOf("foo"), "-");
  EXPECT_EQ(hostOf("long file name.TXT"), "Long File Name.txt");
  EXPECT_EQ(hostOf("longfi~1.txt"), "Long File Name.txt");
  EXPECT_EQ(hostOf(EntryOf(e, "日本.txt").Short), "日本.txt");
  EXPECT_EQ(hostOf("absent"), "-");
}

}  // namespace
}  // namespace host
