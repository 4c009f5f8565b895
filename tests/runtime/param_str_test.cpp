// ParamCount and ParamStr read from the PSP's command tail and the environment.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/runtime/runtime_machine.h"

namespace pc::runtime {
namespace {

using testing::RuntimeMachine;

// Runs a program with the given tail and collects its parameters from ParamStr(1) up. The loop
// goes one index past ParamCount on purpose, to show that such an index gives an empty string: the
// tail " SHOT" has a count of 1 and yields "SHOT" and "".
std::vector<std::string> ParamsOf(RuntimeMachine& m, std::string_view tail) {
  std::vector<std::string> params;
  m.RunProgram(
      [&](Runtime& rt, dos::Process&) {
        const uint16_t count = rt.ParamCount();
        for (uint16_t i = 1; i <= count + 1; ++i) params.push_back(rt.ParamStr(i).str());
      },
      tail);
  return params;
}

TEST(ParamStrTest, TheTailIsSplitAtRunsOfBlanksAndControlCharacters) {
  using V = std::vector<std::string>;
  struct Case {
    std::string tail;
    V expected;  // the parameters, then the empty ParamStr(ParamCount + 1)
  };
  const Case cases[] = {
      {"", V{""}},
      {"  ", V{""}},
      {" SHOT", V{"SHOT", ""}},
      {" SHOT.TXT extra", V{"SHOT.TXT", "extra", ""}},
      {"\tC:\\SNAP.DIR\\SHOT\t\tB ", V{"C:\\SNAP.DIR\\SHOT", "B", ""}},
      {std::string(" a\x01"
                   "b\x1F"
                   "c"),
       V{"a", "b", "c", ""}},
  };
  for (const Case& c : cases) {
    RuntimeMachine m;
    EXPECT_EQ(ParamsOf(m, c.tail), c.expected) << "tail '" << c.tail << "'";
  }
}

TEST(ParamStrTest, ParamStrZeroIsTheProgramsPathFromDos300On) {
  struct Case {
    dos::DosVersion version;
    const char* expected;
  };
  // DOS stores the program's path behind the environment strings from version 3.00 on. Under 2.11
  // there is none to read, so ParamStr(0) is empty there.
  for (const Case& c :
       {Case{dos::DosVersion::k3_30, "Z:\\TEST.COM"}, Case{dos::DosVersion::k6_22, "Z:\\TEST.COM"},
        Case{dos::DosVersion::k2_11, ""}}) {
    dos::DosConfig config;
    config.version = c.version;
    RuntimeMachine m(std::move(config));
    // Starts as a value that no row expects, so the empty result for 2.11 must come from ParamStr
    // and not from a program that never ran.
    std::string path = "?";
    m.RunProgram([&](Runtime& rt, dos::Process&) { path = rt.ParamStr(0).str(); });
    EXPECT_EQ(path, c.expected) << dos::VersionName(c.version);
  }
}

}  // namespace
}  // namespace pc::runtime
