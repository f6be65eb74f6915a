// What vo list writes for any bytes, compiled back. The input is taken as a
// whole object file, and as the code of one handler behind a header (a file
// laid out as the kit lays one out, whatever the code). Whenever a file is so
// laid out, its raw and tidied listings compiled against it give it back
// byte for byte; and a file compiled without a base compiles back to itself
// from its raw listing.
#include "check/CompileBack.h"
#include "compile/Compile.h"
#include "objects/Decompile.h"
#include "objects/ObjectFile.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>

namespace {

void CheckFile(const vo::VOByteArray& File, std::uint8_t Variant) {
    const bool LaidOut = vo::check::KitLaidOut(File, Variant);
    for (const bool Tidy : {false, true}) {
        if (Tidy && vo::TidyRefused(File, vo::VariantOfNumber(Variant)))
            continue;
        const vo::Listing Lines = vo::Decompile(File, Variant, Tidy);
        const vo::CompileResult Based =
            vo::CompileListing(Lines, Variant, vo::CompileBase{File, Variant});
        if (LaidOut && (!Based.Ok() || Based.Bytes != File))
            __builtin_trap();
        const vo::CompileResult Own = vo::CompileListing(Lines, Variant);
        if (!Own.Ok())
            continue;
        const vo::CompileResult Again =
            vo::CompileListing(vo::Decompile(Own.Bytes, Variant, false), Variant);
        if (!Again.Ok() || Again.Bytes != Own.Bytes)
            __builtin_trap();
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* Data, std::size_t Size) {
    const vo::VOByteArray Bytes(Data, Data + Size);
    for (const std::uint8_t Variant : {vo::BaseVariant, vo::EVariant}) {
        CheckFile(Bytes, Variant);
        if (Size == 0 || Size + vo::ObjectHeaderSize + vo::LoadBase(Variant) > 0x10000)
            continue;
        vo::VOByteArray Handler(vo::ObjectHeaderSize + Size, 0);
        std::copy(Bytes.begin(), Bytes.end(),
                  Handler.begin() + static_cast<std::ptrdiff_t>(vo::ObjectHeaderSize));
        vo::SetHandlerAddress(Handler, vo::HandlerTable::Action, 0, vo::CodeStartAddress(Variant));
        CheckFile(Handler, Variant);
    }
    return 0;
}
