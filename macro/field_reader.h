#pragma once
// The primitive encodings of a macro file, read under one ok flag: once a read
// comes up short, every later read of the same record is skipped and gives 0.

#include <cstddef>
#include <cstdint>

#include "image/color.h"
#include "image/command_args.h"
#include "macro/macro_file.h"

namespace macro {

struct FieldReader {
    MacroFile* file;
    bool ok = true;
};

int readByte(FieldReader& in);          // 0..255
int readWord(FieldReader& in);          // 0..65535
int readSignedWord(FieldReader& in);    // -32768..32767
// A length byte n and n bytes of text; the text stops at a zero byte among them and
// keeps at most 31 characters.
void readString(FieldReader& in, char (&out)[image::kArgStringSize]);
// A colour-space byte (outside 1..4 reads as gray) and its components, completed.
image::ColorSpec readColor(FieldReader& in);
// A transparency percent as an opacity 0..255.
int readTransparency(FieldReader& in);
// n bytes into out.
void readBlock(FieldReader& in, void* out, std::size_t n);

// The colour-space byte as the reader takes it.
constexpr int colorSpaceFromByte(int t) { return t >= 1 && t <= 4 ? t : image::kSpaceGray; }

} // namespace macro
