// What vo check says of compiling an object file back from its listing.
#include "check/CompileBack.h"
#include "objects/ObjectFile.h"
#include "tools/CompiledGame.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

namespace vo {
namespace {

// One character's ACTION handler at Offset, with Code at offset 240.
VOByteArray OneHandler(std::initializer_list<std::uint8_t> Code, std::size_t Offset = 240) {
    // Made at its length and copied into: GCC 12 warns of a read past the
    // end in an insert of the list at the end.
    VOByteArray File(ObjectHeaderSize + Code.size(), 0);
    std::copy(Code.begin(), Code.end(), File.begin() + ObjectHeaderSize);
    SetHandlerAddress(File, HandlerTable::Action, 0,
                      static_cast<std::uint16_t>(LoadBase(Variant::Base) + Offset));
    return File;
}

TEST(CompileBack, FilesLaidOutAsTheKitLaysThemOut) {
    for (std::uint32_t Seed = 1; Seed <= 20; ++Seed)
        for (const Variant Of : {Variant::Base, Variant::E}) {
            const VOByteArray Game = tools::MakeCompiledGame(VariantNumber(Of), Seed);
            EXPECT_TRUE(check::KitLaidOut(Game, Of)) << Seed;
            const check::CompileBackVerdict V = check::CheckCompileBack(Game, Of);
            EXPECT_TRUE(V.Same) << Seed;
            EXPECT_TRUE(V.Tidied);
        }
    // Whatever the code, as the one handler from offset 240.
    EXPECT_TRUE(check::KitLaidOut(OneHandler({0x42, 0x20, 0x43, 0x60}), Variant::Base));
}

TEST(CompileBack, FilesLaidOutOtherwise) {
    // A gap before the handler, a HITS address inside a statement, a
    // statement running past the end of the file, an address below the code.
    EXPECT_FALSE(check::KitLaidOut(OneHandler({0xE6, 0x10, 0x60}, 242), Variant::Base));
    VOByteArray Inside = OneHandler({0xE6, 0x10, 0x60});
    SetHandlerAddress(Inside, HandlerTable::Hits, 0, LoadBase(Variant::Base) + 241);
    EXPECT_FALSE(check::KitLaidOut(Inside, Variant::Base));
    VOByteArray Below = OneHandler({0xE6, 0x10, 0x60});
    SetHandlerAddress(Below, HandlerTable::Action, 1, 0x0100);
    EXPECT_FALSE(check::KitLaidOut(Below, Variant::Base));
    // Two characters' handlers at one place: the code listed twice.
    VOByteArray Shared = OneHandler({0xE6, 0x10, 0x60});
    SetHandlerAddress(Shared, HandlerTable::Action, 1, CodeStartAddress(Variant::Base));
    EXPECT_FALSE(check::KitLaidOut(Shared, Variant::Base));
    // Listed under character 1, and compiled back the same all the same.
    EXPECT_TRUE(check::CheckCompileBack(Shared, Variant::Base).Same);
    // Character 1's HITS address at a statement of character 0's code,
    // before its own ACTION handler: out of character order, and listed
    // under neither.
    VOByteArray Back = OneHandler({0xE6, 0x10, 0x60, 0x60});
    SetHandlerAddress(Back, HandlerTable::Action, 1, CodeStartAddress(Variant::Base) + 3);
    SetHandlerAddress(Back, HandlerTable::Hits, 1, CodeStartAddress(Variant::Base) + 2);
    EXPECT_FALSE(check::KitLaidOut(Back, Variant::Base));
    EXPECT_FALSE(check::CheckCompileBack(Back, Variant::Base).Same);
    // Two bytes before the handler that no listing shows.
    const check::CompileBackVerdict V =
        check::CheckCompileBack(OneHandler({0x01, 0x02, 0xE6, 0x10, 0x60}, 242), Variant::Base);
    EXPECT_FALSE(V.Same);
    ASSERT_FALSE(V.Places.empty());
    EXPECT_EQ(V.Places[0].Offset, 16u); // character 0's ACTION address
    EXPECT_NE(V.Places[0].Why.find("the ACTION address of character 0 differs"), std::string::npos)
        << V.Places[0].Why;
    EXPECT_EQ(V.CompiledSize, 243u);
    // Too little code for the header: no file of the kit.
    EXPECT_FALSE(check::KitLaidOut(VOByteArray(240, 0), Variant::Base));
}

} // namespace
} // namespace vo
