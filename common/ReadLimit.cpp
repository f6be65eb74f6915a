/*
 * Turns the text of a size setting into a byte count and words the refusals that quote the limit.
 * A setting that does not parse counts as no setting, and both refusals share one ending.
 */
#include "common/ReadLimit.h"

namespace vo {

std::optional<std::uint64_t> ParseByteSize(std::string_view Text) {
    constexpr std::uint64_t Most = std::uint64_t{1} << 62;
    int Shift = 0;
    if (!Text.empty()) {
        switch (Text.back()) {
        case 'K':
        case 'k':
            Shift = 10;
            break;
        case 'M':
        case 'm':
            Shift = 20;
            break;
        case 'G':
        case 'g':
            Shift = 30;
            break;
        default:
            break;
        }
        // The suffix goes before the digit loop, so "K" alone is left empty and refused. "16MB"
        // ends in no known suffix and fails at its M.
        if (Shift != 0)
            Text.remove_suffix(1);
    }
    if (Text.empty())
        return std::nullopt;
    std::uint64_t Value = 0;
    for (const char C : Text) {
        if (C < '0' || C > '9')
            return std::nullopt;
        Value = Value * 10 + static_cast<std::uint64_t>(C - '0');
        if (Value > Most)
            return std::nullopt;
    }
    // Comparing with Most >> Shift bounds the shifted result: with G, Value may reach 2^32, which
    // gives exactly 2^62.
    if (Value == 0 || Value > (Most >> Shift))
        return std::nullopt;
    return Value << Shift;
}

std::uint64_t ReadLimitFrom(const char* VariableValue) {
    // Tested first, as a string_view cannot be made from a null pointer.
    if (VariableValue == nullptr)
        return DefaultReadLimit;
    return ParseByteSize(VariableValue).value_or(DefaultReadLimit);
}

std::string ShowByteSize(std::uint64_t Bytes) {
    static constexpr struct {
        int Shift;
        const char* Unit;
    } Units[] = {{30, " GiB"}, {20, " MiB"}, {10, " KiB"}};
    // Largest unit first, and only one that divides evenly, so nothing is rounded: 1572864 shows
    // as "1536 KiB", not as 1.5 MiB.
    for (const auto& U : Units)
        if (Bytes >= (std::uint64_t{1} << U.Shift) && Bytes % (std::uint64_t{1} << U.Shift) == 0)
            return std::to_string(Bytes >> U.Shift) + U.Unit;
    return std::to_string(Bytes) + (Bytes == 1 ? " byte" : " bytes");
}

namespace {

// What the limit is and how to raise it.
std::string LimitAndHowToRaiseIt(std::uint64_t Limit) {
    // Begins mid-sentence, to follow the callers' "more than" and "goes on past".
    return "the " + ShowByteSize(Limit) + " read at most (no kit file comes near it); set " +
           std::string(ReadLimitVariable) + " to read larger files, e.g. " +
           std::string(ReadLimitVariable) + "=64M";
}

} // namespace

std::string TooLargeReason(std::uint64_t Size, std::uint64_t Limit) {
    return "the file is " + ShowByteSize(Size) + ", more than " + LimitAndHowToRaiseIt(Limit);
}

std::string TooLongReason(std::uint64_t Limit) {
    return "the file goes on past " + LimitAndHowToRaiseIt(Limit);
}

} // namespace vo
