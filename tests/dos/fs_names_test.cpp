/*
 * Checks the rules for DOS names and time stamps on plain values, without a file system. ParseName
 * turns text into the 11-byte form of a directory entry, and the tests for matching, devices and
 * display feed on its result, so a parsing mistake shows up in those as well. Host names take
 * another way in: VisibleHostName accepts those that fit as they are, and AliasName makes a
 * numbered short name for the others. The tests share no state and can run in any order.
 */
#include "pc/dos/fs_names.h"

#include <gtest/gtest.h>

#include <string>

#include "pc/dos/fs_dos_time.h"

namespace pc::dos {
namespace {

// Keeps the padding blanks that DisplayName drops, so the cases can check all 11 bytes.
std::string Form(const DirName& name) {
  return std::string(name.begin(), name.end());
}

TEST(FsNames, ParsingTruncatesUpperCasesAndExpandsPatterns) {
  struct Case {
    std::string_view text;
    NameParse kind;
    std::string_view form;  // the 11 bytes of the directory entry
  };
  // The first 8 bytes are the base and the last 3 the extension, without the dot. A '*' fills the
  // rest of its own part with '?': "AB*XYZ" gives AB and six of them, "T*" gives T and two. "*"
  // alone leaves the extension blank, unlike "*.*".
  const Case cases[] = {
      {"readme.txt", NameParse::kName, "README  TXT"},
      {"NOEXT", NameParse::kName, "NOEXT      "},
      {"trail.", NameParse::kName, "TRAIL      "},
      {"LONGFILENAME.TEXT", NameParse::kName, "LONGFILETEX"},
      {"ABCDEFGHI", NameParse::kName, "ABCDEFGH   "},
      {"$~!#%&'(.)-@", NameParse::kName, "$~!#%&'()-@"},
      {"*.*", NameParse::kPattern, "???????????"},
      {"*", NameParse::kPattern, "????????   "},
      {"*.KVR", NameParse::kPattern, "????????KVR"},
      {"A?C.TXT", NameParse::kPattern, "A?C     TXT"},
      {"AB*XYZ.T*", NameParse::kPattern, "AB??????T??"},  // what follows '*' is ignored
      {"", NameParse::kInvalid, ""},
      {".", NameParse::kInvalid, ""},
      {"..", NameParse::kInvalid, ""},
      {".TXT", NameParse::kInvalid, ""},
      {"A.B.C", NameParse::kInvalid, ""},
      {"A B", NameParse::kInvalid, ""},
      {"A:B", NameParse::kInvalid, ""},
      {"A\x01", NameParse::kInvalid, ""},
      {"A<B", NameParse::kInvalid, ""},
      {"A|B", NameParse::kInvalid, ""},
      {"A+B", NameParse::kInvalid, ""},
      {"A\"B", NameParse::kInvalid, ""},
      {"A=B.C", NameParse::kInvalid, ""},
      {"NAME.T;T", NameParse::kInvalid, ""},
      {"CAF\xC9", NameParse::kInvalid, ""},  // non-ASCII names are refused
      {std::string_view("A\0B", 3), NameParse::kInvalid, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.text));
    const ParsedName parsed = ParseName(c.text);
    EXPECT_EQ(parsed.kind, c.kind);
    // For an invalid name only the kind is compared, so callers should not count on what the form
    // holds then.
    if (c.kind != NameParse::kInvalid) {
      EXPECT_EQ(Form(parsed.name), c.form);
    }
  }
}

TEST(FsNames, OnlyExact83HostNamesAreVisible) {
  struct Case {
    std::string_view host;
    std::string_view shown;  // empty: invisible
  };
  // Stricter than ParseName, which would cut "name.text" to fit. Here a name that would have to
  // change in more than case is refused, and so is one that means a device, since DOS would open
  // the device instead of the file.
  const Case cases[] = {
      {"readme.txt", "README.TXT"},
      {"Game.Kvr", "GAME.KVR"},
      {"NOEXT", "NOEXT"},
      {"12345678.123", "12345678.123"},
      {"123456789.txt", ""},  // would need truncation
      {"name.text", ""},
      {"a.b.c", ""},
      {".profile", ""},
      {"trail.", ""},
      {"with space", ""},
      {"wild*.txt", ""},
      {"con", ""},
      {"Nul.txt", ""},
      {"lpt1", ""},
      {"clock$", ""},
      {"caf\xc3\xa9", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.host));
    const std::optional<DirName> name = VisibleHostName(c.host);
    if (c.shown.empty()) {
      EXPECT_FALSE(name.has_value());
    } else {
      ASSERT_TRUE(name.has_value());
      EXPECT_EQ(DisplayName(*name), c.shown);
    }
  }
}

TEST(FsNames, PatternMatchingIsByteWiseWithPadding) {
  struct Case {
    std::string_view pattern, name;
    bool matches;
  };
  const Case cases[] = {
      {"*.*", "ANY.TXT", true},       {"*.*", "NOEXT", true},       {"*", "NOEXT", true},
      {"*", "FILE.TXT", false},       {"*.KVR", "SHOT.KVR", true},  {"*.KVR", "SHOT.KV", false},
      {"A?C.TXT", "ABC.TXT", true},   {"A?C.TXT", "AC.TXT", false}, {"A??.TXT", "A.TXT", true},
      {"A??.TXT", "ABCD.TXT", false}, {"S*.K?R", "SHOT.KVR", true}, {"S*.K?R", "XHOT.KVR", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.pattern) + " ~ " + std::string(c.name));
    EXPECT_EQ(MatchesPattern(ParseName(c.pattern).name, ParseName(c.name).name), c.matches);
  }
  // ParseName refuses "." and "..", so their forms come from functions of their own.
  EXPECT_TRUE(MatchesPattern(ParseName("*.*").name, DotName()));
  EXPECT_TRUE(MatchesPattern(ParseName("*.*").name, DotDotName()));
  EXPECT_FALSE(MatchesPattern(ParseName("*.TXT").name, DotName()));
}

TEST(FsNames, DevicesWhateverTheirExtension) {
  struct Case {
    std::string_view name;
    std::optional<DeviceKind> kind;
  };
  // The whole base has to match, which rules out CONSOLE and XCON, and a device name in the
  // extension counts for nothing.
  const Case cases[] = {
      {"CON", DeviceKind::kCon},    {"con.txt", DeviceKind::kCon},  {"NUL.KVR", DeviceKind::kNul},
      {"PRN", DeviceKind::kPrn},    {"LPT1", DeviceKind::kPrn},     {"AUX", DeviceKind::kAux},
      {"COM1.X", DeviceKind::kAux}, {"CLOCK$", DeviceKind::kClock}, {"CONSOLE", std::nullopt},
      {"NULL", std::nullopt},       {"XCON", std::nullopt},         {"TXT.CON", std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.name));
    EXPECT_EQ(DeviceNamed(ParseName(c.name).name), c.kind);
  }
}

TEST(FsNames, DisplayNamesAndDots) {
  EXPECT_EQ(DisplayName(ParseName("readme.txt").name), "README.TXT");
  EXPECT_EQ(DisplayName(ParseName("NOEXT").name), "NOEXT");
  EXPECT_EQ(DisplayName(ParseName("12345678.123").name), "12345678.123");
  EXPECT_EQ(DisplayName(DotName()), ".");
  EXPECT_EQ(DisplayName(DotDotName()), "..");
}

TEST(FsDosTime, PackingAndClamping) {
  struct Case {
    int year, month, day, hour, minute, second;
    uint16_t time, date;
  };
  // Odd seconds round down, so 59 is stored as 29. A date before 1980 becomes midnight on the
  // first of January 1980, and 0x0021 is month 1, day 1. The seven year bits end at 127, which is
  // 2107, so 2200 becomes the last moment of that year.
  const Case cases[] = {
      {2021, 3, 4, 5, 6, 8, (5 << 11) | (6 << 5) | 4, (41 << 9) | (3 << 5) | 4},
      {1980, 1, 1, 0, 0, 0, 0x0000, 0x0021},
      {1999, 12, 31, 23, 59, 59, (23 << 11) | (59 << 5) | 29, (19 << 9) | (12 << 5) | 31},
      {1970, 6, 15, 12, 0, 0, 0x0000, 0x0021},  // before DOS's first day
      {2200, 6, 15, 12, 0, 0, (23 << 11) | (59 << 5) | 29, (127 << 9) | (12 << 5) | 31},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.year);
    std::tm local{};
    local.tm_year = c.year - 1900;
    local.tm_mon = c.month - 1;
    local.tm_mday = c.day;
    local.tm_hour = c.hour;
    local.tm_min = c.minute;
    local.tm_sec = c.second;
    const DosStamp stamp = PackDosStamp(local);
    EXPECT_EQ(stamp.time, c.time);
    EXPECT_EQ(stamp.date, c.date);
  }
}

TEST(FsNames, AliasesOfHostNamesDosCannotUse) {
  // The tilde and the number take their room from the 8 bytes of the base: number 1 leaves six
  // letters, 123456 only one. Spaces and leading dots are dropped, other forbidden characters
  // become underscores, and the extension is what follows the last dot, cut to three. A name with
  // nothing left gets a single underscore.
  const struct {
    std::string_view host;
    unsigned number;
    std::string_view alias;
  } kCases[] = {
      {"Long file name.txt", 1, "LONGFI~1.TXT"},
      {"longfilename.text", 2, "LONGFI~2.TEX"},
      {"caf\xC3\xA9.txt", 1, "CAF_~1.TXT"},  // one UTF-8 character, one underscore
      {"a+b[1].c", 1, "A_B_1_~1.C"},
      {"archive.tar.gz", 1, "ARCHIV~1.GZ"},
      {".profile", 1, "PROFIL~1"},
      {"readme.txt", 1, "README~1.TXT"},  // a case double
      {"x.txt", 12, "X~12.TXT"},
      {"verylongname", 123456, "V~123456"},
      {"...", 1, "_~1"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.host);
    EXPECT_EQ(DisplayName(AliasName(c.host, c.number)), c.alias);
  }
}

}  // namespace
}  // namespace pc::dos
