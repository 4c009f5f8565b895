// The chain of module records, newest first, that resident programs built on the manager
// find one another by through the module query.
#include "pc/bios/bios_data_area.h"
#include "pc/cpu/cpu.h"
#include "pc/machine.h"
#include "pc/runtime/runtime.h"
#include "tsr/tsr_manager.h"

namespace pc::tsr {

namespace {
// The module query through INT 16h; the newest registered module's record, or nil.
FarPtr QueryNewestModule(Cpu& cpu) {
  // The answer arrives in AX and ES:DI, so it must be copied out before the saved registers are
  // restored.
  Registers& r = cpu.r;
  const Registers saved = r;
  r.ax = module_query::kRequest;
  cpu.Interrupt(vec::kKeyboard);
  const FarPtr found = r.ax == module_query::kAnswer ? FarPtr(r.es, r.di) : FarPtr();
  r = saved;
  return found;
}

// Strings carry their length in the first byte. The comparison is exact, including case, and two
// empty strings match.
bool SameString(Memory& m, FarPtr a, FarPtr b) {
  const uint8_t length = m.ReadByte(a);
  if (m.ReadByte(b) != length) return false;
  // The counter is wider than the length byte, so the loop also ends for a length of 255.
  for (uint16_t i = 1; i <= length; ++i) {
    if (m.ReadByte(a + i) != m.ReadByte(b + i)) return false;
  }
  return true;
}
}  // namespace

// Puts this program's record at the newest end of the chain. A second call while registered
// changes nothing, not even the ID.
void TsrManager::RegisterModule(FarPtr id, FarPtr service_entry) {
  if (ModuleRegistered == 1) return;
  Memory& m = mem();
  const FarPtr own = OwnModule();
  // Must come before ModuleRegistered is set, or the manager's own INT 16h handler would answer
  // and the record would be linked to itself.
  const FarPtr newest = QueryNewestModule(cpu());
  if (!newest.IsNil()) {
    m.WriteFarPtr(newest + module_record::kNewer, own);
    m.WriteFarPtr(own + module_record::kOlder, newest);
  } else {
    m.WriteFarPtr(own + module_record::kOlder, FarPtr());
  }
  m.WriteFarPtr(own + module_record::kModuleId, id);
  m.WriteFarPtr(own + module_record::kNewer, FarPtr());
  m.WriteWord(own + module_record::kFixedWord, module_record::kFixedWordValue);
  m.WriteFarPtr(own + module_record::kServiceEntry,
                service_entry.IsNil() ? entries_.default_service : service_entry);
  // Set last, because from here on the handler hands out the record, which must be complete by
  // then.
  ModuleRegistered = 1;
}

// Joins the two neighbours to each other: with A older and C newer, A and C end up linked
// directly. The flag makes a repeat harmless, as when ManagerExitProc runs and then calls
// RemoveResident.
void TsrManager::UnlinkModule() {
  if (ModuleRegistered == 0) return;
  Memory& m = mem();
  const FarPtr own = OwnModule();
  const FarPtr older = m.ReadFarPtr(own + module_record::kOlder);
  const FarPtr newer = m.ReadFarPtr(own + module_record::kNewer);
  if (!older.IsNil()) m.WriteFarPtr(older + module_record::kNewer, newer);
  if (!newer.IsNil()) m.WriteFarPtr(newer + module_record::kOlder, older);
  ModuleRegistered = 0;
}

// Walks from the newest record along the older links until nil, so the newest of several records
// with the same ID is found. This program's own record can match too, once registered.
FarPtr TsrManager::FindModule(FarPtr id) {
  Memory& m = mem();
  for (FarPtr p = QueryNewestModule(cpu()); !p.IsNil();
       p = m.ReadFarPtr(p + module_record::kOlder)) {
    if (SameString(m, m.ReadFarPtr(p + module_record::kModuleId), id)) return p;
  }
  return FarPtr();
}

bool TsrManager::IsModuleInstalled(FarPtr id) {
  return !FindModule(id).IsNil();
}

}  // namespace pc::tsr
