/*
 * Checks the naming of a folder's entries and the lookup of DOS names in it, without touching a
 * real folder. The naming tests pass host names straight to NameFolderEntries and compare the long
 * and 8.3 names that come back, also after shuffling the input. The lookup tests drive
 * TFolderView, first with a few fixed names, then with a random run of additions and removals.
 * That run is judged against entries named from scratch and against a plain scan that applies the
 * lookup rule step by step.
 */
#include "host/dos/dos_folder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <set>

#include "host/dos/dos_names.h"
#include "host/dos/dos_testing.h"

namespace host {
namespace {

// The result is in host-name order whatever the order of hosts, because NameFolderEntries sorts
// the entries it names.
std::vector<TDosEntry> Named(std::vector<std::string> hosts) {
  std::vector<TDosEntry> entries;
  for (const std::string& h : hosts) entries.push_back({h, {}, {}});
  std::unordered_map<std::string, uint32_t> taken;
  NameFolderEntries(entries, taken);
  return entries;
}

const TDosEntry& EntryOf(const std::vector<TDosEntry>& entries, const std::string& host) {
  for (const TDosEntry& e : entries) {
    if (e.Host == host) return e;
  }
  // Static, so that the reference returned after a failed search stays valid and the test can
  // report its other cases.
  static const TDosEntry none;
  ADD_FAILURE() << "no entry " << host;
  return none;
}

const std::vector<std::string> kHosts = {"README.TXT",   "readme.txt", "Long File Name.txt", "Long File Names.txt",
                                         "LONGFI~1.TXT", "日本.txt",   "Отчёт.doc",          "notes"};

TEST(DosFolderTest, RealShortNamesWinAndTheRestCountUp) {
  const std::vector<TDosEntry> e = Named(kHosts);
  struct TCase {
    std::string Host, Long, Short;
  };
  // The real LONGFI~1.TXT takes its name in the first pass, so the generated names find ~1 taken:
  // "Long File Name.txt" gets ~2 and "Long File Names.txt", next in host-name order, goes on at
  // ~3.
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
  // Code page 866 cannot hold this name, so the generated alias serves as both the long and the
  // short name.
  const TDosEntry& alias = EntryOf(e, "日本.txt");
  EXPECT_TRUE(IsShortName(alias.Short));
  EXPECT_EQ(alias.Long, alias.Short);
  std::set<std::string> shorts;
  for (const TDosEntry& x : e) EXPECT_TRUE(shorts.insert(FoldDosName(x.Short)).second) << x.Short;
}

TEST(DosFolderTest, NamesDoNotDependOnListingOrder) {
  const std::vector<TDosEntry> first = Named(kHosts);
  std::vector<std::string> shuffled = kHosts;
  // A fixed seed, so that a failing order comes up again on the next run.
  std::mt19937 random(7);
  for (int round = 0; round < 5; ++round) {
    std::shuffle(shuffled.begin(), shuffled.end(), random);
    const std::vector<TDosEntry> again = Named(shuffled);
    for (const TDosEntry& e : first) EXPECT_EQ(EntryOf(again, e.Host).Short, e.Short);
  }
}

TEST(DosFolderTest, LookupPrefersTheExactName) {
  TFolderView view;
  view.Assign({"Foo", "FOO", "Long File Name.txt", "日本.txt"});
  auto hostOf = [&](const std::string& dos) {
    const std::string* host = view.Find(dos);
    return host ? *host : std::string("-");
  };
  EXPECT_EQ(hostOf("Foo"), "Foo");
  EXPECT_EQ(hostOf("FOO"), "FOO");
  // No host name is exactly "foo" and both fold alike; 'O' sorts before 'o' in byte order, so FOO
  // comes first.
  EXPECT_EQ(hostOf("foo"), "FOO") << "the first in host-name order";
  EXPECT_EQ(hostOf("long file name.TXT"), "Long File Name.txt");
  // Neither the exact nor the folded long name matches; the '~' is what makes Find name the folder
  // and search the 8.3 names.
  EXPECT_EQ(hostOf("longfi~1.txt"), "Long File Name.txt");
  // EntryOf has already named the folder, so Find does not rebuild the entries while it reads the
  // Short passed to it by reference.
  EXPECT_EQ(hostOf(view.EntryOf("日本.txt")->Short), "日本.txt");
  EXPECT_EQ(hostOf("absent"), "-");
}

// The tail of a ~N name cuts the base shorter as N grows, so two long names of different ~1
// names meet from ~10 on: the second takes the next free one.
TEST(DosFolderTest, CountsOfNamesThatMeetAtTenGoOnPastEachOther) {
  std::vector<std::string> hosts;
  for (const char* base : {"abcdef-", "abcdeg-"}) {
    // The leading zero makes host-name order follow the number; without it "abcdef-10" would sort
    // before "abcdef-2" and take an earlier tail.
    for (int i = 1; i <= 11; ++i) hosts.push_back(base + std::string(i < 10 ? "0" : "") + std::to_string(i) + ".txt");
  }
  const std::vector<TDosEntry> e = Named(hosts);
  struct TCase {
    std::string Host, Short;
  };
  // Both groups count ~1 to ~9 on their own six characters. At ~10 both bases shrink to ABCDE:
  // abcdef-10 and abcdef-11 take ~10 and ~11, so abcdeg-10 tries those two, finds them taken and
  // gets ~12.
  const TCase cases[] = {
      {"abcdef-01.txt", "ABCDEF~1.TXT"}, {"abcdef-09.txt", "ABCDEF~9.TXT"}, {"abcdef-10.txt", "ABCDE~10.TXT"},
      {"abcdef-11.txt", "ABCDE~11.TXT"}, {"abcdeg-01.txt", "ABCDEG~1.TXT"}, {"abcdeg-09.txt", "ABCDEG~9.TXT"},
      {"abcdeg-10.txt", "ABCDE~12.TXT"}, {"abcdeg-11.txt", "ABCDE~13.TXT"},
  };
  for (const TCase& c : cases) EXPECT_EQ(EntryOf(e, c.Host).Short, c.Short) << c.Host;
}

// The lookup as the rule reads, entry by entry: the long name exactly, then ignoring case,
// then the 8.3 name ignoring case, the first in host-name order each time.
std::string LookUpByRule(const std::vector<TDosEntry>& entries, const std::string& dos) {
  // Each rule gets a full pass of its own, so an exact match late in the order still beats an
  // earlier one that differs in case. Entries must be in host-name order for the first hit to be
  // the right one.
  for (const TDosEntry& e : entries) {
    if (e.Long == dos) return e.Host;
  }
  for (const TDosEntry& e : entries) {
    if (EqualDosNames(e.Long, dos)) return e.Host;
  }
  for (const TDosEntry& e : entries) {
    if (EqualDosNames(e.Short, dos)) return e.Host;
  }
  return "-";
}

// A view changed name by name names and finds as one made afresh from what it holds.
TEST(DosFolderTest, AViewChangedNameByNameAgreesWithAFreshOne) {
  // The names are chosen to collide: some differ only in case, some share a ~1 name, and some are
  // real names in the form of generated ones.
  const std::vector<std::string> pool = {"Long File Name.txt",
                                         "long file name.TXT",
                                         "LONGFI~1.TXT",
                                         "longfi~2.txt",
                                         "README.TXT",
                                         "readme.txt",
                                         "Readme.Txt",
                                         "日本.txt",
                                         "日本語.txt",
                                         "Отчёт.doc",
                                         "ОТЧЁТ.DOC",
                                         "a b c",
                                         "ABC~1",
                                         "notes",
                                         "Notes",
                                         "x.tar.gz"};
  std::mt19937 random(11);
  TFolderView view;
  std::set<std::string> holds;
  for (int step = 0; step < 400; ++step) {
    const std::string& host = pool[random() % pool.size()];
    // Each step toggles one name, so a name can be removed and added again before the next naming,
    // which the merge in the view must handle.
    if (holds.count(host)) {
      view.Remove(host);
      holds.erase(host);
    } else {
      view.Add(host);
      holds.insert(host);
    }
    if (step % 3 != 0) continue;  // so that several changes come between namings
    const std::vector<TDosEntry> fresh = Named({holds.begin(), holds.end()});
    const std::vector<TDosEntry>& kept = view.Entries();
    // Stops the test here on a mismatch, since the loop below indexes both lists by the same
    // position.
    ASSERT_EQ(kept.size(), fresh.size());
    for (size_t i = 0; i < fresh.size(); ++i) {
      EXPECT_EQ(kept[i].Host, fresh[i].Host);
      EXPECT_EQ(kept[i].Long, fresh[i].Long) << fresh[i].Host;
      EXPECT_EQ(kept[i].Short, fresh[i].Short) << fresh[i].Host;
    }
    std::vector<std::string> asked;
    // The added "x" asks for names that mostly match nothing, so that failed lookups are compared
    // too.
    for (const TDosEntry& e : fresh) asked.insert(asked.end(), {e.Long, e.Short, FoldDosName(e.Long), e.Long + "x"});
    // Whether these generated names exist depends on what the folder holds at this step, so the
    // rule decides the expected answer.
    asked.insert(asked.end(), {"longfi~3.txt", "README~1.TXT", "readme~2.txt", "abc~2", "NOTES~1"});
    for (const std::string& dos : asked) {
      const std::string* found = view.Find(dos);
      EXPECT_EQ(found ? *found : "-", LookUpByRule(fresh, dos)) << dos;
    }
  }
}

}  // namespace
}  // namespace host
