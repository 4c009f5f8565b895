// Processes: the first process, load and execute (4Bh), termination (00h, 4Ch, INT 20h,
// INT 23h, critical-error Abort, 31h), and the memory functions 48h-4Ah.
//
// EXEC builds the environment and the PSP in PC memory, binds the program's entry stub at
// PSP:0100h and far-calls it with PSP:0000h as the return address, so a Main that returns
// comes back through the INT 20h there. Every termination is a ProcessExit exception,
// thrown once DOS has put the process's vectors back and freed what it owned, and caught
// by the EXEC frame below, which restores the parent's registers and context.
#include <algorithm>
#include <array>
#include <cctype>

#include "pc/dos/dos.h"
#include "pc/dos/dos_data_layout.h"
#include "pc/dos/dos_internal.h"
#include "pc/fault.h"

namespace pc::dos {

namespace {

constexpr uint16_t kVectorBytes = 4;  // a far pointer in the vector table

// BuildEnvironment copies at most 8000h bytes (32 KiB). If the empty string that ends the block
// has not turned up by then, the load fails with kBadEnvironment instead of scanning on through
// memory.
constexpr uint16_t kMaxEnvironment = 0x8000;
constexpr uint16_t kProgramNameCount = 0x0001;  // the word between the strings and the path
constexpr uint8_t kTailEnd = 0x0D;
constexpr uint8_t kFcbBlank = ' ';
constexpr uint8_t kFcbWild = '?';
constexpr uint16_t kFcbNameLength = 8;
constexpr uint16_t kFcbExtLength = 3;

bool IsFcbSeparator(char c) {
  return c == ' ' || c == '\t' || c == ',' || c == ';' || c == '=' || c == '+';
}

// Separators end a name too, so a field stops where the next word begins. Control characters below
// 20h do the same, which makes a stray carriage return end the name instead of entering it.
bool EndsFcbName(char c) {
  return IsFcbSeparator(c) || c == '.' || c == '"' || c == '/' || c == '\\' || c == '[' ||
         c == ']' || c == ':' || c == '|' || c == '<' || c == '>' ||
         static_cast<unsigned char>(c) < 0x20;
}

// The drive byte and the blank-padded 8.3 name of an unopened FCB, taken from the next
// word of a command tail, as DOS fills the PSP's two FCBs.
std::array<uint8_t, 16> ParseFcb(std::string_view& text) {
  // Byte 0 stays 0, the default drive, unless a drive letter is found. Bytes 1 to 11 become
  // blanks, and the bytes after them stay zero.
  std::array<uint8_t, 16> fcb{};
  std::fill(fcb.begin() + 1, fcb.begin() + 1 + kFcbNameLength + kFcbExtLength, kFcbBlank);
  size_t i = 0;
  while (i < text.size() && IsFcbSeparator(text[i])) ++i;
  // A letter counts as a drive only with a colon right behind it: "b:" gives 2 and "a:" gives 1.
  // The letter is not checked against the drives that exist.
  if (i + 1 < text.size() && text[i + 1] == ':' &&
      std::isalpha(static_cast<unsigned char>(text[i]))) {
    fcb[0] = static_cast<uint8_t>(std::toupper(static_cast<unsigned char>(text[i])) - 'A' + 1);
    i += 2;
  }
  auto field = [&](size_t at, size_t length) {
    for (size_t k = 0; k < length && i < text.size() && !EndsFcbName(text[i]); ++i) {
      if (text[i] == '*') {
        while (k < length) fcb[at + k++] = kFcbWild;
        continue;
      }
      fcb[at + k++] = static_cast<uint8_t>(std::toupper(static_cast<unsigned char>(text[i])));
    }
    while (i < text.size() && !EndsFcbName(text[i])) ++i;
  };
  field(1, kFcbNameLength);
  if (i < text.size() && text[i] == '.') {
    ++i;
    field(1 + kFcbNameLength, kFcbExtLength);
  }
  // The caller's view moves past this word, so a second call on the same view parses the next one.
  text.remove_prefix(i);
  return fcb;
}

}  // namespace

uint16_t Dos::OpenDevice(std::string_view name, uint8_t mode) {
  const auto opened = files_->Open(name, mode);
  if (!opened.ok()) Fault("DOS could not open the standard device " + std::string(name));
  return opened.value;
}

// Builds the process at the root of the tree, which no EXEC frame waits for. Terminate therefore
// treats its end as a fault.
uint16_t Dos::CreateRootProcess(uint16_t paragraphs) {
  Memory& mem = m_.memory();
  std::string env = "COMSPEC=" + config_.shell;
  env.push_back('\0');
  env += "PATH=Z:\\";
  env.push_back('\0');
  // The second zero is the empty string that ends the list. BuildEnvironment looks for it when a
  // child copies this block.
  env.push_back('\0');
  // Rounded up to whole paragraphs of 16 bytes: 33 bytes give (33 + 15) / 16 = 3.
  const uint16_t env_paragraphs = static_cast<uint16_t>((env.size() + 15) / 16);
  const AllocResult env_block = arena_.Allocate(layout::kDosSegment, env_paragraphs);
  const AllocResult block = arena_.Allocate(layout::kDosSegment, paragraphs);
  if (env_block.error || block.error || paragraphs < psp::kParagraphs) {
    Fault("no memory for DOS's first process");
  }
  const uint16_t psp = block.segment;
  mem.WriteBlock(FarPtr(env_block.segment, 0),
                 std::span(reinterpret_cast<const uint8_t*>(env.data()), env.size()));
  // Both blocks were allocated in DOS's name because the PSP segment was not known yet. From here
  // the process owns its environment and itself.
  arena_.SetOwner(env_block.segment, psp);
  arena_.SetOwner(psp, psp);
  // Has to be set before BuildPsp, which takes the parent field from current_psp.
  processes_.current_psp = psp;  // its own parent
  BuildPsp(psp, static_cast<uint16_t>(psp + paragraphs), env_block.segment, "", FarPtr(), FarPtr(),
           FarPtr());
  const uint16_t con = OpenDevice("CON", 2);
  // CON is opened once but serves handles 0, 1 and 2. The open accounts for one reference and
  // these two for the others, so closing one of the handles does not close the device under the
  // rest.
  files_->AddReference(con);
  files_->AddReference(con);
  const std::array<uint16_t, 5> standard{con, con, con, OpenDevice("AUX", 2), OpenDevice("PRN", 1)};
  for (uint16_t h = 0; h < standard.size(); ++h) {
    handles_.Assign(psp, h, standard[h]);
  }
  processes_.root_psp = psp;
  processes_.dta = FarPtr(psp, psp::kDefaultDta);
  return psp;
}

// Takes the program's memory, makes its PSP and passes on the parent's handles. Sizes are in
// paragraphs. The environment belongs to this call: on failure it is freed here, so the caller
// just returns the error; on success it goes to the new process. seg and top are set only on
// success.
uint8_t Dos::AllocateProgramBlock(uint32_t needed, uint32_t wanted, uint16_t environment,
                                  const std::string& full_path, std::string_view tail, FarPtr fcb1,
                                  FarPtr fcb2, FarPtr return_address, uint16_t& seg,
                                  uint16_t& top) {
  constexpr uint32_t kLargestBlock = 0xFFFF;
  const AllocResult largest = arena_.Largest();
  if (largest.error || needed > kLargestBlock || largest.largest < needed) {
    arena_.Free(environment);
    return largest.error ? largest.error : error::kInsufficientMemory;
  }
  // The program gets what it wants or the largest free block, whichever is smaller. With needed
  // 0200h, wanted FFFFh and 9000h free, it gets 9000h; with only 0100h free, the check above has
  // already refused it.
  const uint16_t size = static_cast<uint16_t>(std::min<uint32_t>(wanted, largest.largest));
  const AllocResult block = arena_.Allocate(processes_.current_psp, size);
  if (block.error) {
    arena_.Free(environment);
    return block.error;
  }
  seg = block.segment;
  // The environment was allocated under the parent. Without the new owner, FreeOwnedBy would leave
  // it behind when the child ends.
  arena_.SetOwner(environment, seg);
  arena_.SetOwner(seg, seg);
  if (version_at_least(4, 0)) arena_.SetName(seg, ProgramBaseName(full_path));
  top = static_cast<uint16_t>(seg + size);
  BuildPsp(seg, top, environment, tail, fcb1, fcb2, return_address);
  // Comes after BuildPsp, which marks every handle entry closed and would wipe the inherited ones.
  handles_.Inherit(processes_.current_psp, seg);
  return 0;
}

// Writes a complete PSP over whatever the memory held. It must run while the parent is still
// current, since the parent field comes from current_psp, and while the parent's Ctrl-C and
// critical-error vectors are in place, since EndProcess later restores them from the copies saved
// here.
void Dos::BuildPsp(uint16_t seg, uint16_t memory_top, uint16_t environment, std::string_view tail,
                   FarPtr fcb1, FarPtr fcb2, FarPtr return_address) {
  Memory& mem = m_.memory();
  const std::vector<uint8_t> zeros(psp::kSize, 0);
  mem.WriteBlock(FarPtr(seg, 0), zeros);
  auto at = [seg](uint16_t offset) { return FarPtr(seg, offset); };
  mem.WriteByte(at(psp::kInt20), opcode::kInt);
  mem.WriteByte(at(psp::kInt20 + 1), dosvec::kTerminate);
  mem.WriteWord(at(psp::kMemoryTop), memory_top);
  mem.WriteByte(at(psp::kCallDos), opcode::kCallFar);
  mem.WriteFarPtr(at(psp::kCallDos + 1), call5_entry_);
  mem.WriteFarPtr(at(psp::kTerminate), return_address);
  mem.WriteFarPtr(at(psp::kCtrlBreak), GetVector(dosvec::kCtrlC));
  mem.WriteFarPtr(at(psp::kCritical), GetVector(dosvec::kCriticalError));
  mem.WriteWord(at(psp::kParent), processes_.current_psp);
  mem.WriteWord(at(psp::kEnvironment), environment);
  mem.WriteWord(at(psp::kJftSize), psp::kJftEntries);
  mem.WriteFarPtr(at(psp::kJftPointer), at(psp::kJobFileTable));
  for (uint16_t h = 0; h < psp::kJftEntries; ++h) handles_.Assign(seg, h, psp::kClosedHandle);
  mem.WriteFarPtr(at(psp::kPreviousPsp), psp::kNoPreviousPsp);
  const std::array<uint8_t, 3> dos_call{opcode::kInt, dosvec::kDos, opcode::kRetf};
  mem.WriteBlock(at(psp::kDosCall), dos_call);

  // For the tail " a.txt b:c" the first call yields drive 0 and A.TXT and leaves " b:c"; the
  // second yields drive 2 and C. The first parse runs even when the caller supplies fcb1, because
  // it moves words on to the second word.
  std::string_view words = tail;
  std::array<uint8_t, 16> fcb = ParseFcb(words);
  // An FCB given by the caller replaces the parsed one whole; a nil pointer keeps the parsed one.
  if (!fcb1.IsNil()) mem.ReadBlock(fcb1, fcb);
  mem.WriteBlock(at(psp::kFcb1), fcb);
  fcb = ParseFcb(words);
  if (!fcb2.IsNil()) mem.ReadBlock(fcb2, fcb);
  mem.WriteBlock(at(psp::kFcb2), std::span(fcb.data(), psp::kFcbCopySize));

  // The length byte does not count the carriage return written after the text: an empty tail is
  // stored as 00h 0Dh.
  const size_t length = std::min<size_t>(tail.size(), psp::kMaxTail);
  mem.WriteByte(at(psp::kCommandTail), static_cast<uint8_t>(length));
  mem.WriteBlock(at(psp::kCommandTail + 1),
                 std::span(reinterpret_cast<const uint8_t*>(tail.data()), length));
  mem.WriteByte(at(static_cast<uint16_t>(psp::kCommandTail + 1 + length)), kTailEnd);
}

// Copies the source strings and appends the count word and the program's path. Source 0 means the
// current process's own environment; if that is 0 too, the copy starts with a lone zero byte. The
// new block is owned by the current process until AllocateProgramBlock hands it over.
uint8_t Dos::BuildEnvironment(uint16_t source, const std::string& path, uint16_t& segment) {
  Memory& mem = m_.memory();
  if (source == 0) source = mem.ReadWord(FarPtr(processes_.current_psp, psp::kEnvironment));
  std::vector<uint8_t> bytes;
  if (source != 0) {
    // The strings up to the empty one that ends them.
    for (uint16_t i = 0;; ++i) {
      if (i >= kMaxEnvironment) return error::kBadEnvironment;
      const uint8_t b = mem.ReadByte(FarPtr(source, i));
      bytes.push_back(b);
      // A zero ends the list when it follows another zero or is the very first byte. "A=1" thus
      // copies as 5 bytes; with the count word, an 8-character path and its zero that makes 16,
      // exactly one paragraph.
      if (b == 0 && (i == 0 || bytes[i - 1] == 0)) break;
    }
  } else {
    bytes.push_back(0);
  }
  bytes.push_back(static_cast<uint8_t>(kProgramNameCount));
  bytes.push_back(static_cast<uint8_t>(kProgramNameCount >> 8));
  bytes.insert(bytes.end(), path.begin(), path.end());
  bytes.push_back(0);
  const AllocResult block =
      arena_.Allocate(processes_.current_psp, static_cast<uint16_t>((bytes.size() + 15) / 16));
  if (block.error) return block.error;
  mem.WriteBlock(FarPtr(block.segment, 0), bytes);
  segment = block.segment;
  return error::kNone;
}

// Loads a built-in program if the path names one, otherwise hands over to LoadProgramFile. The
// child is not made current here: RunChild or LoadOnly does that, so all allocations up to then
// are made on behalf of the parent.
uint8_t Dos::LoadProgram(const std::string& path, uint16_t env_source, std::string_view tail,
                         FarPtr fcb1, FarPtr fcb2, FarPtr return_address,
                         std::unique_ptr<LoadedProgram>& loaded) {
  processes_.SweepRemoved(arena_);
  const ProgramInfo* info = nullptr;
  if (const auto name = files_->BuiltinName(path)) info = programs_->Find(*name);
  if (info == nullptr) {
    return LoadProgramFile(path, env_source, tail, fcb1, fcb2, return_address, loaded);
  }
  if (!info->create) Fault("program " + info->name + " is registered without a body");
  const auto canonical = files_->Canonical(path);
  const std::string full_path = canonical.ok() ? canonical.value : path;

  uint16_t environment = 0;
  if (const uint8_t err = BuildEnvironment(env_source, full_path, environment)) return err;
  const uint32_t image = info->image_paragraphs();
  // The sums are done in 32 bits and capped: an image of 0200h with a maximum of FFFFh comes to
  // 101FFh and is asked for as FFFFh, which AllocateProgramBlock then cuts to the largest free
  // block.
  const uint32_t needed = std::min<uint32_t>(image + info->min_paragraphs, 0xFFFF);
  const uint32_t wanted = std::min<uint32_t>(image + info->max_paragraphs, 0xFFFF);
  uint16_t seg = 0, top = 0;
  if (const uint8_t err = AllocateProgramBlock(needed, wanted, environment, full_path, tail, fcb1,
                                               fcb2, return_address, seg, top)) {
    return err;
  }

  loaded = std::make_unique<LoadedProgram>();
  loaded->process =
      std::make_unique<Process>(m_, seg, FarPtr(seg, psp::kCodeStart), info->code_bytes);
  Process& p = *loaded->process;
  p.tail_ = std::string(tail);
  p.path_ = full_path;
  p.environment_ = environment;
  // The data follows the PSP and the code: with the PSP at 2000h (10h paragraphs) and 30h
  // paragraphs of code, it starts at 2040h.
  p.data_segment_ = static_cast<uint16_t>(seg + psp::kParagraphs + info->code_paragraphs());
  p.image_end_ = static_cast<uint16_t>(seg + image);
  p.memory_top_ = top;
  // The stack segment sits right above the data, and SP is rounded up to an even value, so 101h
  // bytes give SP 0102h.
  if (info->stack_bytes != 0) {
    p.initial_stack_ = FarPtr(static_cast<uint16_t>(p.data_segment_ + info->data_paragraphs),
                              static_cast<uint16_t>((info->stack_bytes + 1u) & ~1u));
  } else {
    // As for a .COM file: SS = PSP and SP at the top of the block, at most 64 KiB up.
    const uint32_t bytes = std::min<uint32_t>(static_cast<uint32_t>(top - seg) * 16u, 0x10000u);
    // A full 64 KiB becomes SP 0000h in 16 bits, which is right: the first push wraps to FFFEh,
    // the top word of the segment.
    p.initial_stack_ = FarPtr(seg, static_cast<uint16_t>(bytes));
  }
  loaded->program = info->create();
  if (!loaded->program) Fault("program " + info->name + " could not be created");
  return error::kNone;
}

// Runs a loaded program to its end and puts the parent back. Normally Terminate has already
// released the child's resources before its ProcessExit arrives here, so what is left is the
// registers, current PSP, DTA and exit code.
ExecResult Dos::RunChild(std::unique_ptr<LoadedProgram> loaded, bool inside_call) {
  Cpu& cpu = m_.cpu();
  Process& p = *loaded->process;
  const uint16_t child = p.psp();
  const Registers saved = cpu.r;
  const uint16_t parent = processes_.current_psp;
  const FarPtr parent_dta = processes_.dta;
  // Moving loaded to KeepResident does not move the object it points to, so this pointer, captured
  // by the bound entry routine, remains good for a program that stays resident.
  LoadedProgram* raw = loaded.get();
  FarPtr entry;
  if (raw->program) {
    const std::string name = ProgramBaseName(p.path());
    entry = p.code().Bind(
        name + " main", [raw](Machine&) { raw->program->Main(*raw->process); },
        NativeReturn::kRetf);
  }

  // A program's routines go when it ends, however it ends, unless it stays resident.
  struct Release {
    // A reference to the pointer, so the destructor sees its final state: once it has been moved
    // to KeepResident it is null, and the routines stay bound.
    std::unique_ptr<LoadedProgram>& loaded;
    ~Release() {
      if (loaded) loaded->process->code().ReleaseAll();
    }
  } release{loaded};

  ProcessExit exit{};
  {
    ExecScope scope(*this, inside_call);
    processes_.current_psp = child;
    processes_.dta = FarPtr(child, psp::kDefaultDta);
    Registers& r = cpu.r;
    r = Registers{};
    if (raw->program) {
      r.ss = p.initial_stack().segment();
      r.sp = p.initial_stack().offset();
      // Segment first, then offset, so that the entry's RETF pops PSP:0000h and lands on the INT
      // 20h there.
      cpu.Push(child);
      cpu.Push(psp::kInt20);
      r.ds = child;
      r.es = child;
      r.cs = entry.segment();
      r.ip = entry.offset();
    } else {
      // A program loaded from a file brings its own start registers, stack included, and gets no
      // return address pushed here.
      r = raw->start;
    }
    // Nothing returns to the native caller: every program ends through DOS.
    const uint16_t above_return = static_cast<uint16_t>(r.sp + 4);
    r.SetFlags(flag::kInterrupt);
    try {
      cpu.RunUntilReturn(r.ss, above_return);
      Fault("program " + p.path() + " came back to DOS without terminating");
    } catch (const ProcessExit& e) {
      exit = e;
    }
  }
  cpu.r = saved;
  processes_.current_psp = parent;
  processes_.dta = parent_dta;
  if (exit.psp != child) {
    // Another process (a resident one whose PSP a popup had made current) ended; this
    // child's code was unwound with it, so it ends too.
    EndProcess(child, exit_type::kNormal, 0);
  } else if (exit.type == exit_type::kResident) {
    // The child's memory was kept by EndProcess; this keeps the object with its routines alive as
    // well.
    processes_.KeepResident(child, std::move(loaded));
  }
  processes_.exit_code = exit.code;
  processes_.exit_type = exit.type;
  return {error::kNone, exit.code, exit.type};
}

// Starts a program from native code rather than through INT 21h: it inherits the current
// environment, its FCBs are parsed from the tail, and the current CS:IP serves as its terminate
// address. A failed load is stored as the last error and returned with exit code and type 0.
ExecResult Dos::Execute(std::string_view path, std::string_view tail) {
  std::unique_ptr<LoadedProgram> loaded;
  const Registers& r = m_.regs();
  const uint8_t err =
      LoadProgram(std::string(path), 0, tail, FarPtr(), FarPtr(), FarPtr(r.cs, r.ip), loaded);
  if (err != error::kNone) {
    SetLastError(err);
    return {err, 0, 0};
  }
  return RunChild(std::move(loaded), false);
}

void Dos::ServeExec(DosCall& c) {
  Registers& r = c.r;
  Memory& mem = m_.memory();
  const uint8_t mode = r.al();
  if (mode != exec_mode::kLoadAndRun && mode != exec_mode::kLoadOnly &&
      mode != exec_mode::kOverlay) {
    Fail(c, error::kInvalidFunction);
    return;
  }
  const auto path = ReadPath(FarPtr(r.ds, r.dx));
  if (!path) {
    Fail(c, error::kPathNotFound);
    return;
  }
  // Branches off before the parameter block is read, as the fields below apply to the two modes
  // that create a process.
  if (mode == exec_mode::kOverlay) return ServeOverlay(c, *path);
  const FarPtr block(r.es, r.bx);
  const uint16_t environment = mem.ReadWord(block + exec_block::kEnvironment);
  const FarPtr tail_at = mem.ReadFarPtr(block + exec_block::kTail);
  const FarPtr fcb1 = mem.ReadFarPtr(block + exec_block::kFcb1);
  const FarPtr fcb2 = mem.ReadFarPtr(block + exec_block::kFcb2);
  std::string tail;
  if (!tail_at.IsNil()) {
    // The count byte comes from the program's memory, so it is capped at what the child's PSP can
    // hold.
    const uint8_t length = std::min<uint8_t>(mem.ReadByte(tail_at), psp::kMaxTail);
    for (uint16_t i = 0; i < length; ++i) {
      tail.push_back(static_cast<char>(mem.ReadByte(tail_at + static_cast<uint16_t>(1 + i))));
    }
  }
  // The INT 21h frame on the caller's stack tells where EXEC was called from. That address becomes
  // the child's terminate address, in its PSP and in the vector.
  const FarPtr caller(c.entry.ss, c.entry.sp);
  const FarPtr return_address(mem.ReadWord(caller + frame::kCs), mem.ReadWord(caller + frame::kIp));
  std::unique_ptr<LoadedProgram> loaded;
  const uint8_t err = LoadProgram(*path, environment, tail, fcb1, fcb2, return_address, loaded);
  if (err != error::kNone) {
    Fail(c, err);
    return;
  }
  // Set only after a successful load, so a failed EXEC leaves the vector as it was.
  SetVector(dosvec::kTerminateAddress, return_address);
  if (mode == exec_mode::kLoadOnly) return LoadOnly(c, std::move(loaded));
  RunChild(std::move(loaded), true);
  c.carry = false;
}

// 4B01h: the program stays loaded with its PSP current, and the caller gets its start
// registers (its initial AX on top of its stack) to run it itself.
void Dos::LoadOnly(DosCall& c, std::unique_ptr<LoadedProgram> loaded) {
  Memory& mem = m_.memory();
  const uint16_t child = loaded->process->psp();
  // The load has already taken memory and inherited handles; EndProcess gives them back before the
  // call is refused.
  if (loaded->program) {
    // One of the PC's own programs: its entry is a native routine, never run this way.
    EndProcess(child, exit_type::kNormal, 0);
    Note("INT 21h function 4B01h (load program) of a built-in program is not provided");
    return Fail(c, error::kInvalidFunction);
  }
  Registers& start = loaded->start;
  // Pushes the initial AX by hand: with a start SP of 0100h, AX goes to 00FEh, and 00FEh is the SP
  // the caller receives.
  start.sp = static_cast<uint16_t>(start.sp - 2);
  mem.WriteWord(FarPtr(start.ss, start.sp), start.ax);
  const FarPtr block(c.r.es, c.r.bx);
  mem.WriteFarPtr(block + exec_block::kStack, FarPtr(start.ss, start.sp));
  mem.WriteFarPtr(block + exec_block::kEntry, FarPtr(start.cs, start.ip));
  // Marks the process as one that no RunChild frame waits for; Terminate tests this to choose
  // EndDetached.
  processes_.KeepDetached(child, std::move(loaded));
  processes_.current_psp = child;
  processes_.dta = FarPtr(child, psp::kDefaultDta);
  c.carry = false;
}

// Ends a program loaded by 4B01h. With no saved registers to return to, it resumes the parent
// through the stack pointer kept in the parent's PSP. It leaves by throwing and does not return to
// Terminate.
void Dos::EndDetached(uint16_t seg, uint8_t code, uint8_t type, uint16_t keep_paragraphs) {
  Memory& mem = m_.memory();
  Cpu& cpu = m_.cpu();
  // Both fields must be read before EndProcess, which frees the memory holding this PSP unless the
  // program stays resident.
  const uint16_t parent = mem.ReadWord(FarPtr(seg, psp::kParent));
  const FarPtr resume = mem.ReadFarPtr(FarPtr(seg, psp::kTerminate));
  EndProcess(seg, type, keep_paragraphs);
  std::unique_ptr<LoadedProgram> loaded = processes_.TakeDetached(seg);
  if (type == exit_type::kResident) processes_.KeepResident(seg, std::move(loaded));
  processes_.exit_code = code;
  processes_.exit_type = type;
  processes_.current_psp = parent;
  processes_.dta = FarPtr(parent, psp::kDefaultDta);
  // As DOS does: back on the stack of the parent's last call, whose return address becomes
  // the terminate address.
  const FarPtr stack = mem.ReadFarPtr(FarPtr(parent, psp::kSavedStack));
  mem.WriteWord(stack + frame::kIp, resume.offset());
  mem.WriteWord(stack + frame::kCs, resume.segment());
  cpu.r.ss = stack.segment();
  cpu.r.sp = stack.offset();
  throw DetachedExit{};
}

// Common end of the current process; it leaves by an exception. The check for a missing parent
// comes before EndProcess, so the fault is reported with the process's resources still untouched.
void Dos::Terminate(uint8_t code, uint8_t type, uint16_t keep_paragraphs) {
  const uint16_t seg = processes_.current_psp;
  if (processes_.IsDetached(seg)) EndDetached(seg, code, type, keep_paragraphs);
  if (processes_.exec_depth == 0 || seg == processes_.root_psp) EndedWithNoParent(seg, code, type);
  EndProcess(seg, type, keep_paragraphs);
  throw ProcessExit{seg, code, type};
}

// Out of Terminate, which then holds nothing to clean up: a program's exit, thrown from
// there, passes its frame without a table to search.
void Dos::EndedWithNoParent(uint16_t psp, uint8_t code, uint8_t type) const {
  Fault("process " + HexWord(psp) + "h ended (exit code " + HexByte(code) + "h, type " +
        std::to_string(type) + ") with no parent waiting for it; " + m_.regs().ToString());
}

// Puts back the three vectors saved in the PSP, then either shrinks the process to what it keeps
// or releases all it owns. The vectors come first because the PSP may be freed below.
void Dos::EndProcess(uint16_t seg, uint8_t type, uint16_t keep_paragraphs) {
  Memory& mem = m_.memory();
  SetVector(dosvec::kTerminateAddress, mem.ReadFarPtr(FarPtr(seg, psp::kTerminate)));
  SetVector(dosvec::kCtrlC, mem.ReadFarPtr(FarPtr(seg, psp::kCtrlBreak)));
  SetVector(dosvec::kCriticalError, mem.ReadFarPtr(FarPtr(seg, psp::kCritical)));
  if (type == exit_type::kResident) {
    // Dropping the record means no later clean-up restores these vectors. Returning early also
    // leaves the resident program's handles open.
    hooked_.erase(seg);  // a resident program keeps its hooks
    // Only the PSP's own block shrinks; the environment and other blocks stay.
    const uint16_t keep = std::max(keep_paragraphs, psp::kParagraphs);
    if (const auto chain = arena_.Walk()) {
      for (const MemoryBlock& b : *chain) {
        // The block can only shrink: of 1000h paragraphs, a request for 40h keeps 40h, while 2000h
        // leaves the block alone.
        if (b.segment() == seg && keep < b.size) arena_.Resize(seg, keep);
      }
    }
    return;
  }
  handles_.CloseAll(seg);
  CloseFcbFilesOf(seg);
  // Must precede FreeOwnedBy: it finds the process's memory by block owner.
  UnhookVectorsOf(seg);
  arena_.FreeOwnedBy(seg);
}

void Dos::ServeSetVector(uint8_t vector, FarPtr at) {
  const uint16_t psp = processes_.current_psp;
  if (psp != 0) {
    const FarPtr slot(0, static_cast<uint16_t>(vector * kVectorBytes));
    // try_emplace stores just the first value seen for a vector. If a program sets the same one
    // twice, the record still holds what was there before the program, not its own first handler.
    // The slot for vector 21h is at 0000:0084h.
    hooked_[psp].try_emplace(vector, m_.memory().ReadFarPtr(slot));
  }
  SetVector(vector, at);
}

// Restores a recorded vector only if it still points into memory the process owns; one that now
// leads elsewhere is left alone. If the memory chain cannot be walked, no vector is changed, but
// the record is dropped all the same.
void Dos::UnhookVectorsOf(uint16_t psp) {
  const auto hooks = hooked_.find(psp);
  if (hooks == hooked_.end()) return;
  const auto chain = arena_.Walk();
  if (chain) {
    // The linear ranges of the blocks the process owns, which are about to be freed.
    std::vector<std::pair<uint32_t, uint32_t>> owned;
    for (const MemoryBlock& b : *chain) {
      if (b.owner != psp) continue;
      owned.emplace_back(FarPtr(b.segment(), 0).Linear().value(),
                         FarPtr(b.end(), 0).Linear().value());
    }
    for (const auto& [vector, before] : hooks->second) {
      const FarPtr slot(0, static_cast<uint16_t>(vector * kVectorBytes));
      // Compared as linear addresses because different pairs can name one byte: 2000:0150h and
      // 2015:0000h are both 20150h, inside a block running from 20000h up to, but not including,
      // 30000h.
      const uint32_t now = m_.memory().ReadFarPtr(slot).Linear().value();
      for (const auto& [from, to] : owned) {
        if (now >= from && now < to) {
          SetVector(vector, before);
          break;
        }
      }
    }
  }
  hooked_.erase(hooks);
}

// Serves the three memory calls on the arena, with sizes in paragraphs. New blocks belong to the
// current process, which is how EndProcess finds them later.
void Dos::ServeMemory(DosCall& c) {
  Registers& r = c.r;
  switch (c.function) {
    case fn::kAllocate: {
      const AllocResult got = arena_.Allocate(processes_.current_psp, r.bx);
      if (got.error) {
        Fail(c, got.error);
        // BX reports the largest block only when memory ran short, so a program can ask for FFFFh
        // to learn how much it can get. After other errors BX is unchanged.
        if (got.error == error::kInsufficientMemory) r.bx = got.largest;
        return;
      }
      r.ax = got.segment;
      c.carry = false;
      return;
    }
    case fn::kFree: {
      if (const uint8_t err = arena_.Free(r.es)) {
        Fail(c, err);
        return;
      }
      c.carry = false;
      return;
    }
    case fn::kResize: {
      const AllocResult got = arena_.Resize(r.es, r.bx);
      if (got.error) {
        Fail(c, got.error);
        if (got.error == error::kInsufficientMemory) r.bx = got.largest;
        return;
      }
      c.carry = false;
      return;
    }
    default:
      Unknown(c);
  }
}

}  // namespace pc::dos
