// The real `pc` binary at the DOS prompt: a case types its lines (each followed by Enter
// and a second of virtual time) or presses keys ("key f3"), and gets the screen back.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace pc::shell::testing {

struct PromptRun {
  int status = -1;
  std::string screen;
};

inline std::string ScriptString(std::string_view text) {
  std::string out = "\"";
  for (char c : text) {
    if (c == '\\' || c == '"') out.push_back('\\');
    out.push_back(c);
  }
  return out + "\"";
}

// Steps: "key NAME" presses a key, "wait DURATION" lets time pass, "raw TEXT" types text
// without Enter, anything else is a line typed with Enter.
inline PromptRun RunAtPrompt(const std::filesystem::path& c, const std::vector<std::string>& steps,
                             const std::string& options = "") {
  const std::filesystem::path script = c.parent_path() / (c.filename().string() + ".script");
  {
    std::ofstream out(script);
    out << "wait-for \">\"\n";
    for (const std::string& step : steps) {
      if (step.starts_with("key ") || step.starts_with("wait ")) {
        out << step << "\n";
      } else if (step.starts_with("raw ")) {
        out << "type " << ScriptString(step.substr(4)) << "\n";
      } else {
        out << "type " << ScriptString(step) << "\n"
            << "key enter\n";
      }
      out << "wait 1s\n";
    }
    out << "screen\n";
  }
  const std::string command = std::string(PC_BINARY) + " --headless " + options +
                              " --drive C=" + c.string() + " --script " + script.string() + " 2>&1";
  PromptRun run;
  FILE* pipe = ::popen(command.c_str(), "r");
  if (pipe == nullptr) {
    ADD_FAILURE() << "cannot start " << command;
    return run;
  }
  char buffer[4096];
  size_t got = 0;
  while ((got = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) run.screen.append(buffer, got);
  run.status = ::pclose(pipe);
  std::filesystem::remove(script);
  return run;
}

}  // namespace pc::shell::testing
