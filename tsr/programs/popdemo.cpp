// POPDEMO: a small resident program built on the TSR manager the way a resident snapshot
// program is. Alt-P pops up a framed box over whatever runs, showing how often it has run
// and the registers of the interrupted program; any key puts the screen back.
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "pc/bios/bios_data_area.h"
#include "pc/bios/video_services.h"
#include "pc/cpu/cpu.h"
#include "pc/dos/dos_data_layout.h"
#include "pc/dos/dos_program.h"
#include "pc/machine.h"
#include "pc/runtime/runtime.h"
#include "tsr/programs/tsr_programs.h"
#include "tsr/tsr_manager.h"

namespace pc::tsr {

namespace {

constexpr uint16_t kStaticBytes = 0x0C00;  // the run time's buffers and the manager's state
constexpr uint16_t kMonoSegment = 0xB000;
constexpr uint16_t kColorSegment = 0xB800;
constexpr uint8_t kMonoMode = 7;
constexpr uint8_t kDefaultRows = 25;
// 15840 bytes, the size of the buffer that keeps the covered screen.
constexpr uint16_t kMostScreenBytes = 132 * 60 * 2;
constexpr uint8_t kBoxAttr = 0x1F;  // bright white on blue
// The box covers rows 6 to 16 and columns 14 to 65, counted from 0.
constexpr uint8_t kBoxTop = 6, kBoxLeft = 14, kBoxWidth = 52, kBoxHeight = 11;
constexpr uint8_t kFrameTopLeft = 0xC9, kFrameTopRight = 0xBB, kFrameBottomLeft = 0xC8,
                  kFrameBottomRight = 0xBC, kFrameHorizontal = 0xCD, kFrameVertical = 0xBA;
constexpr uint16_t kFrameAboveBlock = register_block::kSize;  // the interrupt frame's IP, CS

// The displayed text page, as the BIOS describes it.
struct TextPage {
  uint16_t segment = kColorSegment;
  uint16_t offset = 0;
  uint8_t columns = 80;
  uint8_t rows = kDefaultRows;
  uint8_t page = 0;
  // Two bytes a cell, character and attribute: 80 by 25 gives 4000.
  uint16_t bytes() const { return static_cast<uint16_t>(columns * rows * 2); }
};

// Main sets everything up in the foreground. The manager later calls Popup inside other programs,
// and it works from the members Main filled.
class PopDemo : public dos::DosProgram {
 public:
  void Main(dos::Process& p) override {
    process_ = &p;
    rt_.emplace(p, runtime::RuntimeOptions{.static_bytes = kStaticBytes});
    runtime::Runtime& rt = *rt_;
    slots_.emplace(rt);
    manager_.emplace(rt, *slots_);
    TsrManager& tsr = *manager_;
    tsr.InitManager();

    // The name is stored as a length byte and its characters, the form MODLIST reads. The length
    // byte takes the room sizeof counts for the closing zero: 07h and seven letters make 8 bytes.
    const FarPtr id = rt.AllocateStatic(sizeof(popdemo::kModuleId));
    std::vector<uint8_t> id_bytes{static_cast<uint8_t>(sizeof(popdemo::kModuleId) - 1)};
    for (const char c : std::string_view(popdemo::kModuleId)) id_bytes.push_back(c);
    p.memory().WriteBlock(id, id_bytes);

    // CheckSideKick clears this flag once it has patched the timer code, so only an unpatched
    // SideKick stops the load. Both tests precede RegisterModule, so a refused load leaves no
    // record in the chain.
    if (tsr.SideKickFound != 0) Fail(popdemo::kAfterSideKick);
    if (tsr.IsModuleInstalled(id)) Fail(popdemo::kAlreadyInstalled);
    tsr.RegisterModule(id, FarPtr());
    saved_screen_ = rt.GetMem(kMostScreenBytes);
    const FarPtr procedure =
        tsr.BindPopupProcedure("POPDEMO popup", [this](FarPtr block) { Popup(block); });
    const Registers& r = p.r();
    // StartPopup loads this SS:SP, so the popup's pushes go down from the depth Main has reached
    // here. The final 1 marks the popup as using DOS.
    if (!tsr.AddPopup(popdemo::kHotkey, procedure, FarPtr(r.ss, r.sp), 1)) {
      Fail(popdemo::kUnableToInstall);
    }
    rt.Output.WriteLn(popdemo::kLoaded);
    tsr.EnablePopups();
    tsr.GoResident(tsr.ResidentSize(), 0);
    // Reached only when GoResident returns, which is taken as failure whatever its result.
    Fail(popdemo::kUnableToInstall);
  }

 private:
  [[noreturn]] void Fail(const char* message) {
    rt_->Output.WriteLn(message);
    rt_->Halt(1);
  }

  // Sets AH alone, so callers load the other registers first. The result refers to registers the
  // next call may change; copy what is needed at once.
  Registers& Video(uint8_t function) {
    Registers& r = process_->r();
    r.set_ah(function);
    return process_->Int(vec::kVideo);
  }

  TextPage ReadPage() {
    Memory& m = process_->memory();
    TextPage page;
    const Registers& r = Video(video_function::kGetMode);
    page.columns = r.ah();
    page.page = r.bh();
    // Bit 7 of the mode only says that the screen was not cleared, so 87h still counts as mode 7.
    page.segment = (r.al() & 0x7F) == kMonoMode ? kMonoSegment : kColorSegment;
    page.offset = m.ReadWord(bda::At(bda::kPageOffset));
    const uint8_t rows_minus_one = m.ReadByte(bda::At(bda::kRowsMinusOne));
    // 24 gives 25 rows; a zero byte is taken as not filled in by the BIOS.
    page.rows = rows_minus_one != 0 ? static_cast<uint8_t>(rows_minus_one + 1) : kDefaultRows;
    // Keeps the page within the saved-screen buffer: 132 by 61 would need 16104 bytes, so it falls
    // back to 25 rows.
    if (page.bytes() > kMostScreenBytes) page.rows = kDefaultRows;
    return page;
  }

  // Cells off the page are dropped, so drawing cannot run past it. With 80 columns, row 6, column
  // 14 lies (480 + 14) * 2 = 988 bytes into the page.
  void Put(const TextPage& page, uint8_t row, uint8_t column, uint8_t ch) {
    if (row >= page.rows || column >= page.columns) return;
    const uint16_t at = static_cast<uint16_t>(page.offset + (row * page.columns + column) * 2);
    process_->memory().WriteWord(FarPtr(page.segment, at),
                                 static_cast<uint16_t>((kBoxAttr << 8) | ch));
  }
  void PutText(const TextPage& page, uint8_t row, uint8_t column, std::string_view text) {
    for (const char c : text) Put(page, row, column++, static_cast<uint8_t>(c));
  }

  void DrawBox(const TextPage& page, const std::vector<std::string>& lines) {
    const uint8_t bottom = kBoxTop + kBoxHeight - 1;
    const uint8_t right = kBoxLeft + kBoxWidth - 1;
    for (uint8_t row = kBoxTop; row <= bottom; ++row) {
      for (uint8_t col = kBoxLeft; col <= right; ++col) {
        uint8_t ch = ' ';
        const bool top = row == kBoxTop, low = row == bottom;
        const bool left = col == kBoxLeft, rightmost = col == right;
        // Later tests override earlier ones: a corner lies on two edges and must get its own
        // character last.
        if (top || low) ch = kFrameHorizontal;
        if (left || rightmost) ch = kFrameVertical;
        if (top && left) ch = kFrameTopLeft;
        if (top && rightmost) ch = kFrameTopRight;
        if (low && left) ch = kFrameBottomLeft;
        if (low && rightmost) ch = kFrameBottomRight;
        Put(page, row, col, ch);
      }
    }
    const std::string title = std::string(" ") + popdemo::kModuleId + " ";
    // The nine characters of the title start at column 14 + 43 / 2 = 35.
    PutText(page, kBoxTop, static_cast<uint8_t>(kBoxLeft + (kBoxWidth - title.size()) / 2), title);
    // Text starts at row 8, so eight lines end at row 15; a ninth would overwrite the bottom
    // frame.
    uint8_t row = kBoxTop + 2;
    for (const std::string& line : lines) PutText(page, row++, kBoxLeft + 3, line);
  }

  // Must leave the screen and cursor as it found them. The interrupted registers need no care
  // here, since PlainTail pops them from the block.
  void Popup(FarPtr block) {
    dos::Process& p = *process_;
    Memory& m = p.memory();
    ++runs_;
    const TextPage page = ReadPage();
    // The screen and the cursor of the interrupted program.
    std::vector<uint8_t> screen(page.bytes());
    m.ReadBlock(FarPtr(page.segment, page.offset), screen);
    m.WriteBlock(saved_screen_, screen);
    p.r().bx = static_cast<uint16_t>(page.page << 8);
    const Registers& cursor = Video(video_function::kGetCursor);
    const uint16_t position = cursor.dx;
    const uint16_t shape = cursor.cx;

    auto word = [&](uint16_t offset) { return HexWord(m.ReadWord(block + offset)); };
    namespace rb = register_block;
    // A popup that uses DOS: it runs with this program's transfer address current. (Not
    // its PSP through function 51h: DOS 2.x serves that from its idle call only while the
    // critical-error byte is set, which the manager does just around its own switch.)
    const runtime::DosRegisters dta =
        rt_->Dos({.ax = runtime::DosRegisters::Function(dos::fn::kGetDta)});
    // The interrupted IP and CS are not in the block but just above it, at offsets 20 and 22.
    const std::vector<std::string> lines = {
        "Runs so far: " + std::to_string(runs_),
        "",
        "AX=" + word(rb::kAx) + "  BX=" + word(rb::kBx) + "  CX=" + word(rb::kCx) +
            "  DX=" + word(rb::kDx),
        "SI=" + word(rb::kSi) + "  DI=" + word(rb::kDi) + "  BP=" + word(rb::kBp),
        "DS=" + word(rb::kDs) + "  ES=" + word(rb::kEs),
        "CS:IP=" + word(kFrameAboveBlock + 2) + ":" + word(kFrameAboveBlock) +
            "  Flags=" + word(rb::kFlags),
        "DTA=" + FarPtr(dta.es, dta.bx).ToString(),
        "Press any key",
    };
    DrawBox(page, lines);

    // Function 0 waits for a key and removes it, so the interrupted program does not receive it.
    p.r().ax = 0;
    p.Int(vec::kKeyboard);

    m.ReadBlock(saved_screen_, screen);
    m.WriteBlock(FarPtr(page.segment, page.offset), screen);
    p.r().cx = shape;
    Video(video_function::kSetCursorShape);
    p.r().bx = static_cast<uint16_t>(page.page << 8);
    p.r().dx = position;
    Video(video_function::kSetCursorPosition);
  }

  dos::Process* process_ = nullptr;
  // Destroyed in reverse order, so the manager goes before the slots and run time it refers to.
  std::optional<runtime::Runtime> rt_;
  std::optional<VectorSlots> slots_;
  std::optional<TsrManager> manager_;
  FarPtr saved_screen_;
  unsigned runs_ = 0;
};

}  // namespace

// Defined in modlist.cpp and declared here because no header offers it.
void RegisterModList(dos::ProgramRegistry& registry);

void RegisterTsrPrograms(dos::ProgramRegistry& registry) {
  RegisterModList(registry);
  dos::ProgramInfo info;
  info.name = "POPDEMO.COM";
  info.code_bytes = 0x0400;
  info.data_paragraphs = 0;
  // The popup shares these 4096 bytes, as AddPopup was given Main's own stack.
  info.stack_bytes = 0x1000;
  info.create = [] { return std::make_unique<PopDemo>(); };
  registry.Add(std::move(info));
}

}  // namespace pc::tsr
