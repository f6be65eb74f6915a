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

void CheckFile(const vo::VOByteArray& File, vo::Variant Of) {
    const std::uint8_t Number = vo::VariantNumber(Of);
    const bool LaidOut = vo::check::KitLaidOut(File, Of);
    for (const bool Tidy : {false, true}) {
        if (Tidy && vo::TidyRefused(File, Of))
            continue;
        const vo::Listing Lines = vo::Decompile(File, Number, Tidy);
        const vo::CompileResult Based = vo::CompileListing(Lines, Of, vo::CompileBase{File, Of});
        if (LaidOut && (!Based.Ok() || Based.Bytes != File))
            __builtin_trap();
        const vo::CompileResult Own = vo::CompileListing(Lines, Of);
        if (!Own.Ok())
            continue;
        const vo::CompileResult Again =
            vo::CompileListing(vo::Decompile(Own.Bytes, Number, false), Of);
        if (!Again.Ok() || Again.Bytes != Own.Bytes)
            __builtin_trap();
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* Data, std::size_t Size) {
    const vo::VOByteArray Bytes(Data, Data + Size);
    for (const vo::Variant Of : {vo::Variant::Base, vo::Variant::E}) {
        CheckFile(Bytes, Of);
        if (Size == 0 || Size + vo::ObjectHeaderSize + vo::LoadBase(Of) > 0x10000)
            continue;
        vo::VOByteArray Handler(vo::ObjectHeaderSize + Size, 0);
        std::copy(Bytes.begin(), Bytes.end(),
                  Handler.begin() + static_cast<std::ptrdiff_t>(vo::ObjectHeaderSize));
        vo::SetHandlerAddress(Handler, vo::HandlerTable::Action, 0, vo::CodeStartAddress(Of));
        CheckFile(Handler, Of);
    }
    return 0;
}
