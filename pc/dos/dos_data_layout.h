// Where DOS keeps things in PC memory: its data segment (the InDOS and critical-error
// bytes at the places each version has them, the device header handed to INT 24h), its
// code area, the start of the memory chain, and the layouts of the PSP, the memory control
// block and the EXEC parameter block.
#pragma once

#include <cstdint>

#include "pc/address.h"
#include "pc/dos/dos_config.h"

namespace pc::dos {

namespace layout {
// DOS sits just above the BIOS data area and the print-screen byte at 0050h:0000h.
inline constexpr uint16_t kDosSegment = 0x0060;
inline constexpr uint16_t kDataSize = 0x0800;
inline constexpr uint16_t kCodeOffset = 0x0800;
inline constexpr uint16_t kCodeSize = 0x0800;

// A block-device header for INT 24h's BP:SI: next pointer, attribute word (bit 15 clear:
// a block device), strategy and interrupt offsets, unit count.
inline constexpr uint16_t kBlockDeviceHeader = 0x0040;
inline constexpr uint16_t kDeviceHeaderSize = 18;
inline constexpr uint16_t kDeviceAttributes = 0x04;  // word; bit 15 clear: block device
inline constexpr uint16_t kDeviceUnits = 0x0A;       // byte
inline constexpr uint16_t kDeviceNextNone = 0xFFFF;
inline constexpr uint16_t kBlockDeviceAttributes = 0x0000;
inline constexpr uint8_t kDriveUnits = 26;
// The drive parameter blocks (functions 1Fh and 32h): one slot per drive letter, after
// the code area, large enough for the longest layout (2.x's, with the current directory).
inline constexpr uint16_t kDpbTable = kCodeOffset + kCodeSize;
inline constexpr uint16_t kDpbSlot = 0x0060;
inline constexpr uint16_t kDpbTableSize = kDriveUnits * kDpbSlot;
// The first memory control block follows DOS's own paragraphs.
inline constexpr uint16_t kFirstMcbSegment = kDosSegment + (kDpbTable + kDpbTableSize + 15) / 16;
// PRN's header, for INT 24h on a printer error: attribute bit 15 set (a character
// device), the name blank-padded at 0Ah.
inline constexpr uint16_t kPrinterDeviceHeader = 0x0700;
inline constexpr uint16_t kDeviceName = 0x0A;  // 8 bytes
inline constexpr uint16_t kCharacterDeviceAttributes = 0x8000;
// The list of lists (function 52h points ES:BX here); the word before it names the first
// memory control block, as programs that walk the chain expect.
inline constexpr uint16_t kListOfLists = 0x0026;
inline constexpr uint16_t kFirstMcbWord = kListOfLists - 2;
// The media descriptor byte functions 1Bh and 1Ch point DS:BX at: a fixed disk.
inline constexpr uint16_t kMediaDescriptor = 0x0058;
inline constexpr uint8_t kFixedDiskMedia = 0xF8;
// The country tables functions 38h and 65h hand out: the upper-case table of the
// characters 80h-FFh (a length word, then 128 bytes) and the collating table (a length
// word, then 256 bytes).
inline constexpr uint16_t kUppercaseTable = 0x0440;
inline constexpr uint16_t kCollatingTable = 0x04D0;
// The DBCS lead-byte table of function 63h: no ranges, only its closing 0000h.
inline constexpr uint16_t kDbcsTable = 0x05D4;
// The machine name of function 5Eh: 15 characters and a NUL.
inline constexpr uint16_t kMachineName = 0x05D8;
inline constexpr uint16_t kMachineNameSize = 16;
}  // namespace layout

// The list of lists (function 52h) as programs read it.
namespace list_of_lists {
inline constexpr uint16_t kFirstDpb = 0x00;  // far pointer
}  // namespace list_of_lists

// A drive parameter block. Up to the FAT size all versions agree; 4.00 widened that field
// to a word, which moves everything after it one byte up. 2.x ends with the drive's current
// directory, 3.x and later with the free-space hints.
namespace dpb {
inline constexpr uint16_t kDrive = 0x00;
inline constexpr uint16_t kUnit = 0x01;
inline constexpr uint16_t kBytesPerSector = 0x02;   // word
inline constexpr uint16_t kClusterMask = 0x04;      // sectors per cluster - 1
inline constexpr uint16_t kClusterShift = 0x05;     // log2 of sectors per cluster
inline constexpr uint16_t kReservedSectors = 0x06;  // word
inline constexpr uint16_t kFats = 0x08;
inline constexpr uint16_t kRootEntries = 0x09;      // word
inline constexpr uint16_t kFirstDataSector = 0x0B;  // word
inline constexpr uint16_t kHighestCluster = 0x0D;   // word: data clusters + 1
inline constexpr uint16_t kFatSectors = 0x0F;       // byte before 4.00, word from 4.00
// The rest, as offsets before 4.00; 4.00 and later add one.
inline constexpr uint16_t kFirstDirSector = 0x10;  // word
inline constexpr uint16_t kDevice = 0x12;          // far pointer to the device header
inline constexpr uint16_t kMedia = 0x16;
inline constexpr uint16_t kAccessed = 0x17;  // 00h: read since the last reset; FFh: not yet
inline constexpr uint16_t kNext = 0x18;      // far pointer; FFFFh:FFFFh ends the chain
inline constexpr uint16_t kCurrentDirCluster = 0x1C;  // 2.x: word, 0 = the root
inline constexpr uint16_t kCurrentDir = 0x1E;         // 2.x: 64 bytes, ASCIZ
inline constexpr uint16_t kCurrentDirSize = 64;
inline constexpr uint16_t kNextFreeCluster = 0x1C;  // 3.x on: word
inline constexpr uint16_t kFreeClusters = 0x1E;     // 3.x on: word, FFFFh unknown
inline constexpr uint8_t kNotAccessed = 0xFF;
}  // namespace dpb

// The InDOS byte and the critical-error byte as the selected version places them.
struct FlagPlaces {
  uint16_t in_dos;
  uint16_t critical_error;
};

constexpr FlagPlaces FlagPlacesFor(DosVersion v) {
  switch (v) {
    case DosVersion::k2_11:
      return {0x0141, 0x0142};  // the byte after InDOS
    case DosVersion::k3_00:
      return {0x019C, 0x019B};  // InDOS at 019Ch, the byte before it
    case DosVersion::k3_00Other:
      return {0x02D4, 0x02D4 - 0x01AA};  // 01AAh bytes before InDOS
    case DosVersion::k3_30:
      return {0x0321, 0x0320};
    case DosVersion::k4_01:
      return {0x0323, 0x0322};
    case DosVersion::k5_00:
    case DosVersion::k6_22:
      return {0x0325, 0x0324};
  }
  return {0x0325, 0x0324};
}

// The program segment prefix.
namespace psp {
inline constexpr uint16_t kSize = 0x0100;
inline constexpr uint16_t kParagraphs = kSize / 16;
inline constexpr uint16_t kInt20 = 0x0000;      // CD 20
inline constexpr uint16_t kMemoryTop = 0x0002;  // first segment after the block
inline constexpr uint16_t kCallDos = 0x0005;    // far call to DOS (9A off seg)
inline constexpr uint16_t kTerminate = 0x000A;  // saved INT 22h
inline constexpr uint16_t kCtrlBreak = 0x000E;  // saved INT 23h
inline constexpr uint16_t kCritical = 0x0012;   // saved INT 24h
inline constexpr uint16_t kParent = 0x0016;
inline constexpr uint16_t kJobFileTable = 0x0018;  // 20 bytes: handle -> SFT index
inline constexpr uint16_t kEnvironment = 0x002C;
inline constexpr uint16_t kSavedStack = 0x002E;  // SS:SP at the last DOS call
inline constexpr uint16_t kJftSize = 0x0032;
inline constexpr uint16_t kJftPointer = 0x0034;
inline constexpr uint16_t kPreviousPsp = 0x0038;  // FFFFh:FFFFh: none
inline constexpr uint16_t kDosCall = 0x0050;      // CD 21 CB
inline constexpr uint16_t kFcb1 = 0x005C;
inline constexpr uint16_t kFcb2 = 0x006C;
inline constexpr uint16_t kFcbCopySize = 16;
inline constexpr uint16_t kCommandTail = 0x0080;  // length byte, text, 0Dh
inline constexpr uint16_t kDefaultDta = 0x0080;
inline constexpr uint16_t kCodeStart = 0x0100;  // where a program's code area begins
inline constexpr uint8_t kJftEntries = 20;
inline constexpr uint8_t kClosedHandle = 0xFF;
inline constexpr uint8_t kMaxTail = 126;  // text bytes that fit before the 0Dh
inline constexpr FarPtr kNoPreviousPsp{0xFFFF, 0xFFFF};
}  // namespace psp

// A file control block; an extended one has FFh, five reserved bytes and the attribute
// before it.
namespace fcb {
inline constexpr uint16_t kDrive = 0x00;  // 0: the current drive, 1 = A:
inline constexpr uint16_t kName = 0x01;   // 8 bytes, blank-padded
inline constexpr uint16_t kExtension = 0x09;
inline constexpr uint16_t kCurrentBlock = 0x0C;
inline constexpr uint16_t kRecordSize = 0x0E;
inline constexpr uint16_t kFileSize = 0x10;  // dword
inline constexpr uint16_t kDate = 0x14;
inline constexpr uint16_t kTime = 0x16;
inline constexpr uint16_t kReserved = 0x18;  // DOS's own: the open file, a check word
inline constexpr uint16_t kCurrentRecord = 0x20;
inline constexpr uint16_t kRandomRecord = 0x21;  // dword (3 bytes with records of 64+)
inline constexpr uint16_t kSize = 0x25;
inline constexpr uint16_t kNewName = 0x11;      // function 17h: the new name's drive-less form
inline constexpr uint16_t kSearchState = 0x0C;  // functions 11h/12h keep their search here
inline constexpr uint8_t kNameBytes = 11;
inline constexpr uint16_t kDefaultRecordSize = 128;
inline constexpr uint16_t kRecordsPerBlock = 128;
inline constexpr uint8_t kExtendedFlag = 0xFF;
inline constexpr uint16_t kExtendedAttribute = 0x06;
inline constexpr uint16_t kExtendedHeader = 0x07;
// A directory entry as FCB searches put it in the DTA after the drive byte.
inline constexpr uint16_t kEntryAttribute = 0x0B;
inline constexpr uint16_t kEntryTime = 0x16;
inline constexpr uint16_t kEntryDate = 0x18;
inline constexpr uint16_t kEntrySize = 0x1C;
inline constexpr uint16_t kEntryBytes = 0x20;
// What the functions answer in AL.
inline constexpr uint8_t kOk = 0x00;
inline constexpr uint8_t kEndOfFile = 0x01;  // reads; writes: the disk is full
inline constexpr uint8_t kSegmentWrap = 0x02;
inline constexpr uint8_t kPartialRecord = 0x03;
inline constexpr uint8_t kFailed = 0xFF;
}  // namespace fcb

// What an interrupt pushes: the return IP at SS:SP, then CS, then the flags.
namespace frame {
inline constexpr uint16_t kIp = 0;
inline constexpr uint16_t kCs = 2;
inline constexpr uint16_t kFlags = 4;
}  // namespace frame

// Origins of a file seek (function 42h's AL).
namespace seek {
inline constexpr uint8_t kFromStart = 0;
inline constexpr uint8_t kFromCurrent = 1;
inline constexpr uint8_t kFromEnd = 2;
}  // namespace seek

// A memory control block, the paragraph before each block.
namespace mcb {
inline constexpr uint16_t kSignature = 0x00;
inline constexpr uint16_t kOwner = 0x01;
inline constexpr uint16_t kSize = 0x03;  // paragraphs, not counting the MCB
inline constexpr uint16_t kName = 0x08;  // 8 bytes, from 4.00 on
inline constexpr uint8_t kNameLength = 8;
inline constexpr uint8_t kMiddle = 'M';
inline constexpr uint8_t kLast = 'Z';
inline constexpr uint16_t kFree = 0x0000;
}  // namespace mcb

// INT 21h 4Bh's parameter block at ES:BX.
namespace exec_block {
inline constexpr uint16_t kEnvironment = 0x00;  // 0: a copy of the parent's
inline constexpr uint16_t kTail = 0x02;         // far pointer to the command tail
inline constexpr uint16_t kFcb1 = 0x06;
inline constexpr uint16_t kFcb2 = 0x0A;
inline constexpr uint16_t kSize = 0x0E;
// What 4B01h fills in: the program's SS:SP (its initial AX on top) and CS:IP.
inline constexpr uint16_t kStack = 0x0E;
inline constexpr uint16_t kEntry = 0x12;
inline constexpr uint16_t kLoadOnlySize = 0x16;
}  // namespace exec_block

// INT 21h 4B03h's parameter block: where the overlay goes and what its relocations get.
namespace overlay_block {
inline constexpr uint16_t kSegment = 0x00;
inline constexpr uint16_t kRelocation = 0x02;
}  // namespace overlay_block

// Function 4Bh's AL.
namespace exec_mode {
inline constexpr uint8_t kLoadAndRun = 0x00;
inline constexpr uint8_t kLoadOnly = 0x01;
inline constexpr uint8_t kOverlay = 0x03;
}  // namespace exec_mode

// The DOS function numbers (AH of INT 21h).
namespace fn {
inline constexpr uint8_t kTerminate = 0x00;
inline constexpr uint8_t kReadCharEcho = 0x01;
inline constexpr uint8_t kWriteChar = 0x02;
inline constexpr uint8_t kDirectConsole = 0x06;
inline constexpr uint8_t kDirectInput = 0x07;
inline constexpr uint8_t kReadChar = 0x08;
inline constexpr uint8_t kWriteString = 0x09;
inline constexpr uint8_t kBufferedInput = 0x0A;
inline constexpr uint8_t kInputStatus = 0x0B;
inline constexpr uint8_t kFlushAndRead = 0x0C;
inline constexpr uint8_t kSelectDrive = 0x0E;
inline constexpr uint8_t kFcbOpen = 0x0F;
inline constexpr uint8_t kFcbClose = 0x10;
inline constexpr uint8_t kFcbFindFirst = 0x11;
inline constexpr uint8_t kFcbFindNext = 0x12;
inline constexpr uint8_t kFcbDelete = 0x13;
inline constexpr uint8_t kFcbRead = 0x14;
inline constexpr uint8_t kFcbWrite = 0x15;
inline constexpr uint8_t kFcbCreate = 0x16;
inline constexpr uint8_t kFcbRename = 0x17;
inline constexpr uint8_t kCurrentDrive = 0x19;
inline constexpr uint8_t kSetDta = 0x1A;
inline constexpr uint8_t kFcbRandomRead = 0x21;
inline constexpr uint8_t kFcbRandomWrite = 0x22;
inline constexpr uint8_t kFcbFileSize = 0x23;
inline constexpr uint8_t kFcbSetRandom = 0x24;
inline constexpr uint8_t kSetVector = 0x25;
inline constexpr uint8_t kFcbBlockRead = 0x27;
inline constexpr uint8_t kFcbBlockWrite = 0x28;
inline constexpr uint8_t kParseName = 0x29;
inline constexpr uint8_t kGetDate = 0x2A;
inline constexpr uint8_t kGetTime = 0x2C;
inline constexpr uint8_t kGetDta = 0x2F;
inline constexpr uint8_t kVersion = 0x30;
inline constexpr uint8_t kKeepProcess = 0x31;
inline constexpr uint8_t kBreakFlag = 0x33;
inline constexpr uint8_t kInDosAddress = 0x34;
inline constexpr uint8_t kGetVector = 0x35;
inline constexpr uint8_t kDiskFree = 0x36;
inline constexpr uint8_t kMakeDir = 0x39;
inline constexpr uint8_t kRemoveDir = 0x3A;
inline constexpr uint8_t kChangeDir = 0x3B;
inline constexpr uint8_t kCreate = 0x3C;
inline constexpr uint8_t kOpen = 0x3D;
inline constexpr uint8_t kClose = 0x3E;
inline constexpr uint8_t kRead = 0x3F;
inline constexpr uint8_t kWrite = 0x40;
inline constexpr uint8_t kDelete = 0x41;
inline constexpr uint8_t kSeek = 0x42;
inline constexpr uint8_t kAttributes = 0x43;
inline constexpr uint8_t kIoctl = 0x44;
inline constexpr uint8_t kDuplicate = 0x45;
inline constexpr uint8_t kForceDuplicate = 0x46;
inline constexpr uint8_t kCurrentDir = 0x47;
inline constexpr uint8_t kAllocate = 0x48;
inline constexpr uint8_t kFree = 0x49;
inline constexpr uint8_t kResize = 0x4A;
inline constexpr uint8_t kExec = 0x4B;
inline constexpr uint8_t kExit = 0x4C;
inline constexpr uint8_t kExitCode = 0x4D;
inline constexpr uint8_t kFindFirst = 0x4E;
inline constexpr uint8_t kFindNext = 0x4F;
inline constexpr uint8_t kSetPsp = 0x50;
inline constexpr uint8_t kGetPsp = 0x51;
inline constexpr uint8_t kListOfLists = 0x52;
inline constexpr uint8_t kRename = 0x56;
inline constexpr uint8_t kExtendedError = 0x59;
inline constexpr uint8_t kTrueName = 0x60;
inline constexpr uint8_t kGetPspNew = 0x62;
inline constexpr uint8_t kAuxInput = 0x03;
inline constexpr uint8_t kAuxOutput = 0x04;
inline constexpr uint8_t kPrinterOutput = 0x05;
inline constexpr uint8_t kDiskReset = 0x0D;
inline constexpr uint8_t kDefaultDriveInfo = 0x1B;
inline constexpr uint8_t kDriveInfo = 0x1C;
inline constexpr uint8_t kCreatePsp = 0x26;
inline constexpr uint8_t kSetDate = 0x2B;
inline constexpr uint8_t kSetTime = 0x2D;
inline constexpr uint8_t kSetVerify = 0x2E;
inline constexpr uint8_t kSwitchChar = 0x37;
inline constexpr uint8_t kCountry = 0x38;
inline constexpr uint8_t kGetVerify = 0x54;
inline constexpr uint8_t kCreateChildPsp = 0x55;
inline constexpr uint8_t kFileTimes = 0x57;
inline constexpr uint8_t kAllocStrategy = 0x58;
inline constexpr uint8_t kCreateTemp = 0x5A;
inline constexpr uint8_t kCreateNew = 0x5B;
inline constexpr uint8_t kExtendedCountry = 0x65;
inline constexpr uint8_t kCodePage = 0x66;
inline constexpr uint8_t kHandleCount = 0x67;
inline constexpr uint8_t kCommit = 0x68;
inline constexpr uint8_t kDefaultDpb = 0x1F;
inline constexpr uint8_t kDpb = 0x32;
inline constexpr uint8_t kLock = 0x5C;
inline constexpr uint8_t kNetworkMachine = 0x5E;
inline constexpr uint8_t kRedirection = 0x5F;
inline constexpr uint8_t kDbcs = 0x63;
inline constexpr uint8_t kExtendedOpen = 0x6C;
inline constexpr uint8_t kLastConsoleFunction = 0x0C;
}  // namespace fn

// The other interrupts DOS owns.
namespace dosvec {
inline constexpr uint8_t kTerminate = 0x20;
inline constexpr uint8_t kDos = 0x21;
inline constexpr uint8_t kTerminateAddress = 0x22;
inline constexpr uint8_t kCtrlC = 0x23;
inline constexpr uint8_t kCriticalError = 0x24;
inline constexpr uint8_t kAbsoluteRead = 0x25;
inline constexpr uint8_t kAbsoluteWrite = 0x26;
inline constexpr uint8_t kKeepResident = 0x27;
inline constexpr uint8_t kIdle = 0x28;
inline constexpr uint8_t kFastConsole = 0x29;  // CON's output of one character, AL
inline constexpr uint8_t kNetwork = 0x2A;      // the network's critical sections
inline constexpr uint8_t kMultiplex = 0x2F;    // installation checks of resident parts
}  // namespace dosvec

// How a process ended, as function 4Dh reports it in AH.
namespace exit_type {
inline constexpr uint8_t kNormal = 0;
inline constexpr uint8_t kCtrlC = 1;
inline constexpr uint8_t kCriticalError = 2;
inline constexpr uint8_t kResident = 3;
}  // namespace exit_type

}  // namespace pc::dos
