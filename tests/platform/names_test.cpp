// SPDX-License-Identifier: MIT
#include "platform/names.h"

#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "platform/host_services.h"
#include "platform/name_registry.h"

namespace platform {
namespace {

const std::string kDrillUtf8 = "ドリル１.eds";
const std::string kDrillSjis = "\x83\x68\x83\x8a\x83\x8b\x82\x50.eds";

TEST(NameConversion, HostNamesThatConvertBothWaysExactly) {
  struct Case {
    std::string host;
    std::optional<std::string> sjis;
  };
  const std::vector<Case> cases = {
      {"data1.eds", "data1.eds"},
      {kDrillUtf8, kDrillSjis},
      {"ﾃﾞｰﾀ.eds", "\xc3\xde\xb0\xc0.eds"},  // half-width katakana: one byte each
      {"a\\b~c.eds", "a\\b~c.eds"},
      {"～.eds", "\x81\x60.eds"},
      // The wave dash goes to the same Shift-JIS bytes as the full-width
      // tilde and comes back as that: not exact, so held raw.
      {"〜.eds", std::nullopt},
      {"😀.eds", std::nullopt},         // no Shift-JIS form
      {"\xff\xfe.eds", std::nullopt},  // not UTF-8
      {"\x83\x68.eds", std::nullopt},  // Shift-JIS bytes on the host
      {"\xe3\x83", std::nullopt},      // UTF-8 cut inside a character
  };
  Converter converter;
  for (const auto& c : cases) EXPECT_EQ(convertible_host_name(converter, c.host), c.sjis) << c.host;
  EXPECT_EQ(converter.cp932_to_utf8(kDrillSjis), kDrillUtf8);
  EXPECT_EQ(converter.cp932_to_utf8("\x83"), std::nullopt);  // a lone lead byte
}

TEST(NameConversion, StemIsThePartBeforeTheFirstFullStop) {
  EXPECT_EQ(name_stem("a.b.eds"), "a");
  EXPECT_EQ(name_stem("abc"), "abc");
  EXPECT_EQ(name_stem(kDrillSjis), "\x83\x68\x83\x8a\x83\x8b\x82\x50");
}

TEST(NamePattern, WildcardsWithLettersOfEitherCase) {
  struct Case {
    const char* pattern;
    const char* name;
    bool match;
  };
  const std::vector<Case> cases = {
      {"*.eds", "A.EDS", true},
      {"*.eds", "b.eds", true},
      {"*.eds", "c.Eds", true},
      {"*.eds", "a.b.eds", true},
      {"*.eds", "x.txt", false},
      {"*.eds", "eds", false},
      {"*.eds", "a.eds.bak", false},
      {"*.eds", "a.edsx", false},
      {"*.eds", "\x83\x68.eds", true},
      {"d?ta.*", "data.x", true},
      {"d?ta.*", "dta.x", false},
      {"a*b*c", "aXbYc", true},
      {"a*b*c", "aXbY", false},
      {"*", "", true},
      {"", "a", false},
  };
  for (const auto& c : cases)
    EXPECT_EQ(matches_pattern(c.pattern, c.name), c.match) << c.pattern << " " << c.name;
}

// One listing holding every kind of name: each gets a system name of its
// own, and each system name, and the log name made from it, goes back to the
// host file it belongs to.
TEST(NameRegistry, EveryNameOfAListingFindsItsHostFileAndLog) {
  const std::string sjis_raw = "\x83\x68.EDS";  // reads as the Shift-JIS of "ド.EDS"
  const std::vector<std::string> hosts = {kDrillUtf8, "plain.eds", "\xff\xfe.eds",
                                          sjis_raw,   "ド.eds",    "〜.eds"};
  NameRegistry registry;
  const std::vector<std::string> system = registry.adopt_listing(hosts);
  ASSERT_EQ(system.size(), hosts.size());
  EXPECT_EQ(system[0], kDrillSjis);
  EXPECT_EQ(system[1], "plain.eds");
  EXPECT_EQ(system[2], "\xff\xfe.eds");
  EXPECT_EQ(system[3], sjis_raw);
  // "ド.eds" would become "\x83\x68.eds", whose stem (and log name) is the
  // raw name's: it is held in its own bytes instead.
  EXPECT_EQ(system[4], "ド.eds");
  EXPECT_EQ(system[5], "〜.eds");
  EXPECT_EQ(std::set<std::string>(system.begin(), system.end()).size(), system.size());

  struct Back {
    std::string system;
    std::string host;
  };
  const std::vector<Back> back = {
      {kDrillSjis, kDrillUtf8},
      {"\x83\x68\x83\x8a\x83\x8b\x82\x50.log", "ドリル１.log"},
      {"plain.log", "plain.log"},
      {"\xff\xfe.eds", "\xff\xfe.eds"},
      {"\xff\xfe.log", "\xff\xfe.log"},
      {sjis_raw, sjis_raw},
      {"\x83\x68.log", "\x83\x68.log"},
      {"ド.eds", "ド.eds"},
      {"ド.log", "ド.log"},
      {"〜.log", "〜.log"},
      {"eck.sys", "eck.sys"},
      {"\x81\x60.log", "～.log"},  // not listed raw: converted
      {"\xa0.log", "\xa0.log"},    // not Shift-JIS and not listed: its own bytes
  };
  for (const auto& b : back) EXPECT_EQ(registry.host_name(b.system), b.host) << b.host;
}

TEST(NameRegistry, ALaterListingReplacesTheRawNames) {
  NameRegistry registry;
  std::vector<std::string> first = {"\x83\x68.eds"};
  registry.adopt_listing(first);
  EXPECT_EQ(registry.host_name("\x83\x68.eds"), "\x83\x68.eds");
  // The raw file is gone; "ド.eds" now stands alone and converts.
  std::vector<std::string> second = {"ド.eds"};
  EXPECT_EQ(registry.adopt_listing(second), std::vector<std::string>{"\x83\x68.eds"});
  EXPECT_EQ(registry.host_name("\x83\x68.eds"), "ド.eds");
  EXPECT_EQ(registry.host_name("\x83\x68.log"), "ド.log");
}

// A name held raw in the listing of a worker thread's files does not change
// how another thread's names go back to the host.
TEST(NameRegistryOfEachThread, GoesByTheListingOfThatThread) {
  const std::string raw = "\x83\x68.eds";  // Shift-JIS bytes on the host
  const std::string log = "\x83\x68.log";
  HostFiles here;
  std::string in_worker;
  std::thread worker([&] {
    HostFiles files;
    files.adopt_listing(std::vector<std::string>{raw});
    in_worker = files.host_name(log);
  });
  worker.join();
  EXPECT_EQ(in_worker, log);
  EXPECT_EQ(here.host_name(log), "ド.log");
}

// A listing's registry handed to other threads' files: each goes by it at
// once, and it stays as it was when the object that built it takes another
// listing.
TEST(NameRegistryShared, ServesOtherThreadsAndStaysAsHandedOut) {
  const std::string raw = "\x83\x68.eds";  // Shift-JIS bytes on the host
  const std::string log = "\x83\x68.log";
  HostFiles lister;
  lister.adopt_listing(std::vector<std::string>{raw});
  const std::shared_ptr<const NameRegistry> shared = lister.share_names();
  lister.adopt_listing(std::vector<std::string>{"ド.eds"});
  EXPECT_EQ(lister.host_name(log), "ド.log");
  EXPECT_EQ(shared->host_name(log), log);
  std::vector<std::string> got(4);
  std::vector<std::thread> workers;
  for (std::string& g : got) {
    workers.emplace_back([&] {
      HostFiles files;
      files.use_names(shared);
      g = files.host_name(log);
    });
  }
  for (std::thread& w : workers) w.join();
  for (const std::string& g : got) EXPECT_EQ(g, log);
}

}  // namespace
}  // namespace platform
