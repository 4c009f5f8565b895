// The run-time error report and the place it names. The place is the code address where
// the error arose, relative to the program's load segment (the paragraph after its PSP).
#pragma once

#include <cstdint>
#include <string>

#include "pc/address.h"

namespace pc::runtime {

// "Runtime error NNN at XXXX:YYYY." followed by CR LF: three decimal digits with leading
// zeros, four hexadecimal digits on each side of the colon.
std::string FormatErrorReport(uint8_t code, FarPtr place);

// A code address made relative to the load segment. Code below a paragraph boundary of
// the load segment (CS = PSP, as native stubs sit at PSP:0100h) is expressed against the
// load segment itself, so the first byte of the image reads 0000:0000.
FarPtr RelativeToLoadSegment(FarPtr address, uint16_t load_segment);

}  // namespace pc::runtime
