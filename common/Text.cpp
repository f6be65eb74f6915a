/*
 * Reads and writes hexadecimal numbers and changes ASCII letter case, one character at a time.
 */
#include "common/Text.h"

namespace vo {

std::optional<std::uint64_t> ParseHex(std::string_view Digits, std::size_t MostDigits,
                                      bool AnyCase) {
    // Sixteen digits fill 64 bits, so the fixed cap keeps high digits from being lost when
    // MostDigits is larger.
    if (Digits.empty() || Digits.size() > MostDigits || Digits.size() > 16)
        return std::nullopt;
    std::uint64_t Value = 0;
    for (const char C : Digits) {
        const int Digit = HexDigitValue(C, AnyCase);
        if (Digit < 0)
            return std::nullopt;
        Value = Value * 16 + static_cast<std::uint64_t>(Digit);
    }
    return Value;
}

std::string HexText(std::uint64_t Value, std::size_t MinDigits) {
    std::string Digits;
    // Runs at least once, so zero gives "0". The lowest digit comes first and each later one goes
    // in front: 4, A4, 3A4.
    do {
        Digits.insert(Digits.begin(), HexDigits[Value % 16]);
        Value /= 16;
    } while (Value != 0);
    // Pads but never cuts: with MinDigits 2, 0x3A4 stays "3A4".
    if (Digits.size() < MinDigits)
        Digits.insert(0, MinDigits - Digits.size(), '0');
    return Digits;
}

std::string LowerAscii(std::string_view Text) {
    std::string Out(Text);
    // A char argument picks the one-character overload, so this does not recurse.
    for (char& C : Out)
        C = LowerAscii(C);
    return Out;
}

std::string UpperAscii(std::string_view Text) {
    std::string Out(Text);
    for (char& C : Out)
        if (C >= 'a' && C <= 'z')
            C = static_cast<char>(C - 'a' + 'A');
    return Out;
}

} // namespace vo
