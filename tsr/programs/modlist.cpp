// MODLIST: lists the modules registered with TSR managers, newest first, by following the
// module records from the answer of the module query.
#include <memory>
#include <optional>

#include "pc/bios/bios_data_area.h"
#include "pc/cpu/cpu.h"
#include "pc/dos/dos_program.h"
#include "pc/machine.h"
#include "pc/runtime/runtime.h"
#include "tsr/manager_state.h"
#include "tsr/programs/tsr_programs.h"

namespace pc::tsr {

namespace {
// A chain longer than this is broken (a loop); the listing stops there.
constexpr int kMostModules = 64;

class ModList : public dos::DosProgram {
 public:
  void Main(dos::Process& p) override {
    rt_.emplace(p);
    runtime::Runtime& rt = *rt_;
    Memory& m = p.memory();
    Registers& r = p.r();
    r.ax = module_query::kRequest;
    p.cpu().Interrupt(vec::kKeyboard);
    if (r.ax != module_query::kAnswer) {
      rt.Output.WriteLn("No modules registered");
      rt.Halt(0);
    }
    FarPtr record(r.es, r.di);
    for (int i = 0; i < kMostModules && !record.IsNil(); ++i) {
      const FarPtr id = m.ReadFarPtr(record + module_record::kModuleId);
      std::string name;
      const uint8_t length = id.IsNil() ? 0 : m.ReadByte(id);
      for (uint16_t k = 1; k <= length; ++k) name.push_back(static_cast<char>(m.ReadByte(id + k)));
      rt.Output.WriteLn(name, " ", HexWord(record.segment()), ":", HexWord(record.offset()),
                        "  service ",
                        m.ReadFarPtr(record + module_record::kServiceEntry).ToString());
      record = m.ReadFarPtr(record + module_record::kOlder);
    }
    rt.Halt(0);
  }

 private:
  std::optional<runtime::Runtime> rt_;
};
}  // namespace

void RegisterModList(dos::ProgramRegistry& registry) {
  dos::ProgramInfo info;
  info.name = "MODLIST.COM";
  info.code_bytes = 0x0200;
  info.create = [] { return std::make_unique<ModList>(); };
  registry.Add(std::move(info));
}

}  // namespace pc::tsr
