// cpu_suite [--clocks] [FOLDER...]: runs the recorded single-instruction tests of the
// 8086 (gzip-compressed JSON, one file per opcode) against the interpreter. One line per
// file, a total, the first failing case of each file in full; exit status 0 only when
// every test passed, 77 (skipped) when a folder is missing, 1 on failures, 2 on bad input.
//
// With --clocks it also prints, per file and overall, the median ratio of the clock
// model's count to the recorded one.
#include <zlib.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "pc/machine.h"

namespace {

namespace fs = std::filesystem;
using nlohmann::json;

// Loads each recorded test into one shared machine, executes a single instruction and compares
// registers and listed memory with the recording. main walks the folders, reads a flags mask for
// each file from the metadata, and hands every test to Bench::Run, which returns a report on a
// mismatch and nothing on a pass. Clock counts come back through a reference, and main turns them
// into ratios. An input problem ends the run at once, while failed tests are only counted and
// decide the exit status at the end.
constexpr int kExitFailed = 1;
constexpr int kExitBadInput = 2;
constexpr int kExitSkipped = 77;
constexpr uint16_t kAllFlags = 0xFFFF;

// zlib passes uncompressed files through unchanged, so the plain metadata.json can be read here as
// well.
std::optional<std::string> ReadGzip(const fs::path& path) {
  gzFile file = gzopen(path.c_str(), "rb");
  if (file == nullptr) return std::nullopt;
  std::string text;
  char buffer[1 << 16];
  int n;
  while ((n = gzread(file, buffer, sizeof buffer)) > 0) text.append(buffer, static_cast<size_t>(n));
  // gzread returns 0 at the end of the data and a negative number on an error. After an error the
  // text read so far is dropped, so a damaged file is not parsed in part.
  const bool ok = n == 0;
  gzclose(file);
  if (!ok) return std::nullopt;
  return text;
}

// The flags mask of a file: "F6.6.json.gz" is opcode F6h with reg field 6.
uint16_t FlagsMask(const json& metadata, const std::string& file_name) {
  const std::string stem = file_name.substr(0, file_name.find(".json"));
  const std::string opcode = stem.substr(0, 2);
  const auto& opcodes = metadata.at("opcodes");
  // An opcode or reg value the metadata does not list gets FFFFh, so every flag is compared.
  if (!opcodes.contains(opcode)) return kAllFlags;
  const json* entry = &opcodes.at(opcode);
  // "F6.6" has four characters, so the part from index 3 on, "6", selects the reg entry. A plain
  // "00" has no such part and uses the opcode's own entry.
  if (stem.size() > 3 && entry->contains("reg")) {
    const std::string reg = stem.substr(3);
    if (!entry->at("reg").contains(reg)) return kAllFlags;
    entry = &entry->at("reg").at(reg);
  }
  return entry->contains("flags-mask") ? entry->at("flags-mask").get<uint16_t>() : kAllFlags;
}

// Pairs a register's name in the JSON with a pointer to its member, so one table serves for
// loading, comparing and printing.
struct RegisterName {
  const char* name;
  uint16_t pc::Registers::*field;
};
constexpr RegisterName kRegisters[] = {
    {"ax", &pc::Registers::ax}, {"bx", &pc::Registers::bx},      {"cx", &pc::Registers::cx},
    {"dx", &pc::Registers::dx}, {"cs", &pc::Registers::cs},      {"ss", &pc::Registers::ss},
    {"ds", &pc::Registers::ds}, {"es", &pc::Registers::es},      {"sp", &pc::Registers::sp},
    {"bp", &pc::Registers::bp}, {"si", &pc::Registers::si},      {"di", &pc::Registers::di},
    {"ip", &pc::Registers::ip}, {"flags", &pc::Registers::flags}};

std::string Hex(unsigned v, int digits) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "%0*X", digits, v);
  return buf;
}

// One machine for all tests: flat RAM over the whole megabyte, no devices on the ports.
class Bench {
 public:
  Bench() {
    m_.io() = pc::IoBus();
    m_.clock().SetCpuHz(pc::kPitHz);  // one tick per CPU clock: the clock counts clocks
    m_.Reschedule();
  }

  // Runs one test; the report of a failure, or nothing.
  std::optional<std::string> Run(const json& test, uint16_t mask, uint64_t& clocks) {
    const json& initial = test.at("initial");
    const json& final_state = test.at("final");
    pc::Registers start;
    for (const auto& reg : kRegisters)
      start.*reg.field = initial.at("regs").at(reg.name).get<uint16_t>();
    pc::Memory& mem = m_.memory();
    // Only the listed cells are written. The others keep what earlier tests left, so a recording
    // has to list each byte its instruction reads, the instruction's own bytes included.
    for (const auto& cell : initial.at("ram")) {
      mem.Poke(pc::LinearAddress(cell[0].get<uint32_t>()), cell[1].get<uint8_t>());
    }
    pc::Cpu& cpu = m_.cpu();
    cpu.r = start;
    const pc::PitTicks before = m_.now();
    cpu.ExecuteInstruction();
    // Set before anything is compared, so the caller gets the count for failed tests too.
    clocks = m_.now() - before;

    // Starts from the initial registers and replaces those the final state names, so a register it
    // leaves out must come through unchanged.
    pc::Registers expected = start;
    for (const auto& [name, value] : final_state.at("regs").items()) {
      for (const auto& reg : kRegisters) {
        if (name == reg.name) expected.*reg.field = value.get<uint16_t>();
      }
    }
    std::string report;
    for (const auto& reg : kRegisters) {
      uint16_t want = expected.*reg.field;
      uint16_t got = cpu.r.*reg.field;
      if (reg.field == &pc::Registers::flags) {
        want &= mask;
        got &= mask;
      }
      if (want != got) {
        report += std::string("    ") + reg.name + ": expected " + Hex(want, 4) + ", got " +
                  Hex(got, 4) + "\n";
      }
    }
    // An instruction that ended in an interrupt (a division error) pushed its flags: the
    // undefined ones there are masked as in the register.
    uint32_t flags_image = ~0u;
    // An interrupt pushes flags, CS and IP, six bytes in all, and loads a new CS. With SP going
    // from 0100h to 00FAh, the flags lie at SP + 4 = 00FEh. The cast to 16 bits lets SP wrap
    // within the stack segment.
    if (expected.cs != start.cs && expected.sp == static_cast<uint16_t>(start.sp - 6)) {
      flags_image =
          pc::FarPtr(expected.ss, static_cast<uint16_t>(expected.sp + 4)).Linear().value();
    }
    const uint32_t flags_image_high = (flags_image + 1) & pc::kAddressMask;
    for (const auto& cell : final_state.at("ram")) {
      const uint32_t address = cell[0].get<uint32_t>();
      uint8_t want = cell[1].get<uint8_t>();
      uint8_t got = mem.Peek(pc::LinearAddress(address));
      if (address == flags_image) {
        // The pushed flags are stored low byte first, so the low half of the mask applies at this
        // address.
        want &= static_cast<uint8_t>(mask);
        got &= static_cast<uint8_t>(mask);
      } else if (address == flags_image_high) {
        want &= static_cast<uint8_t>(mask >> 8);
        got &= static_cast<uint8_t>(mask >> 8);
      }
      if (want != got) {
        report += "    [" + Hex(address, 5) + "]: expected " + Hex(want, 2) + ", got " +
                  Hex(got, 2) + "\n";
      }
    }
    // The input is formatted only after a mismatch, so passing tests skip that work.
    if (report.empty()) return std::nullopt;
    std::string bytes;
    for (const auto& b : test.at("bytes")) bytes += Hex(b.get<unsigned>(), 2) + " ";
    std::string regs;
    for (const auto& reg : kRegisters)
      regs += std::string(reg.name) + "=" + Hex(start.*reg.field, 4) + " ";
    std::string ram;
    for (const auto& cell : initial.at("ram")) {
      ram += "[" + Hex(cell[0].get<uint32_t>(), 5) + "]=" + Hex(cell[1].get<unsigned>(), 2) + " ";
    }
    return "  first failure: " + test.at("name").get<std::string>() + "\n    bytes: " + bytes +
           "\n    initial: " + regs + "\n    initial memory: " + ram +
           "\n    flags mask: " + Hex(mask, 4) + "\n" + report;
  }

 private:
  pc::Machine m_;
};

// Takes a copy to sort, so the caller's list keeps its order. An empty list gives 0, and an even
// count averages the middle two: 1, 2, 4, 10 gives 3.
double Median(std::vector<double> v) {
  if (v.empty()) return 0;
  std::sort(v.begin(), v.end());
  const size_t n = v.size();
  return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

}  // namespace

int main(int argc, char** argv) {
  bool show_clocks = false;
  std::vector<fs::path> folders;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--clocks") {
      show_clocks = true;
    } else if (arg == "--help" || arg == "-h") {
      std::printf("usage: cpu_suite [--clocks] [FOLDER...]\n  default folder: %s\n",
                  PC_CPU_TESTS_DIR);
      return 0;
    } else {
      // Anything that is not a known option is taken as a folder, a mistyped option included.
      folders.emplace_back(arg);
    }
  }
  if (folders.empty()) folders.emplace_back(PC_CPU_TESTS_DIR);

  Bench bench;
  uint64_t passed_total = 0, failed_total = 0;
  std::vector<double> all_ratios;
  for (const fs::path& folder : folders) {
    // Returns straight away, so later folders are not run and no total is printed.
    if (!fs::is_directory(folder)) {
      std::printf("%s: no such folder, skipped\n", folder.c_str());
      return kExitSkipped;
    }
    // The empty opcodes object lets FlagsMask work when the metadata cannot be read: it finds no
    // entry and all flags are compared. Metadata that can be read but not parsed ends the run
    // instead.
    json metadata = json::object({{"opcodes", json::object()}});
    if (const auto text = ReadGzip(folder / "metadata.json")) {
      try {
        metadata = json::parse(*text);
      } catch (const json::exception& e) {
        std::fprintf(stderr, "%s: %s\n", (folder / "metadata.json").c_str(), e.what());
        return kExitBadInput;
      }
    }
    std::vector<fs::path> files;
    for (const auto& entry : fs::directory_iterator(folder)) {
      const std::string name = entry.path().filename().string();
      // The suffix is 8 characters long, so the size test asks for a name in front of it.
      // metadata.json does not end in .gz and is left out.
      if (name.size() > 8 && name.ends_with(".json.gz")) files.push_back(entry.path());
    }
    // Directory iteration has no fixed order; sorting keeps the output the same from run to run.
    std::sort(files.begin(), files.end());
    for (const fs::path& path : files) {
      const std::string name = path.filename().string();
      const auto text = ReadGzip(path);
      json tests;
      try {
        // Thrown so that an unreadable file and malformed JSON share the handler below.
        if (!text) throw std::runtime_error("cannot read it");
        tests = json::parse(*text);
      } catch (const std::exception& e) {
        std::fprintf(stderr, "%s: %s\n", path.c_str(), e.what());
        return kExitBadInput;
      }
      const uint16_t mask = FlagsMask(metadata, name);
      uint64_t passed = 0, failed = 0;
      std::optional<std::string> first_failure;
      std::vector<double> ratios;
      for (const json& test : tests) {
        uint64_t clocks = 0;
        auto failure = bench.Run(test, mask, clocks);
        if (failure) {
          ++failed;
          // Later failures in the same file are counted, but their reports are dropped.
          if (!first_failure) first_failure = std::move(failure);
        } else {
          ++passed;
        }
        // Tests without a recorded count, or with 0, are left out, which also avoids dividing by
        // zero. A ratio above 1 means the model counts more clocks than were recorded: 12 against
        // 10 gives 1.20.
        if (test.contains("clocks") && test.at("clocks").get<double>() > 0) {
          ratios.push_back(static_cast<double>(clocks) / test.at("clocks").get<double>());
        }
      }
      std::printf("%s: %llu passed, %llu failed\n", name.c_str(),
                  static_cast<unsigned long long>(passed), static_cast<unsigned long long>(failed));
      if (first_failure) std::printf("%s", first_failure->c_str());
      if (show_clocks) std::printf("  clock model / recorded, median: %.2f\n", Median(ratios));
      // Keeps the single ratios, so the overall median is taken over tests and not over the
      // medians of files.
      all_ratios.insert(all_ratios.end(), ratios.begin(), ratios.end());
      passed_total += passed;
      failed_total += failed;
    }
  }
  std::printf("total: %llu passed, %llu failed\n", static_cast<unsigned long long>(passed_total),
              static_cast<unsigned long long>(failed_total));
  if (show_clocks) std::printf("clock model / recorded, median of all: %.2f\n", Median(all_ratios));
  return failed_total == 0 ? 0 : kExitFailed;
}
