// Warnings on standard error when a file does not look like the kind it is
// read as. The command goes on as it would have, and its exit status stays.
#pragma once

#include "common/KitFiles.h"
#include "tokens/TokeniseFindings.h"

#include <cstdint>
#include <iosfwd>
#include <span>
#include <string_view>
#include <vector>

namespace vo::cli {

// "vo: FILE: warning: TEXT".
void Warn(std::string_view File, std::string_view Text, std::ostream& Err);

// An object file cut short, with handler addresses past its end, or whose
// handler addresses fit the other variant. Nothing for a token file.
void WarnIfUnlikeKind(std::string_view File, std::span<const std::uint8_t> Data, FileKind Kind,
                      std::ostream& Err);

// What tokenising a listing loses, a line for each finding:
// "vo: FILE:LINE: warning: TEXT", and past the first 100 how many more.
void WarnOfTokeniseLosses(std::string_view File, const std::vector<TokeniseFinding>& Found,
                          std::ostream& Err);

// A listing to tokenise that is not text.
void WarnIfNotText(std::string_view File, std::span<const std::uint8_t> Data, std::ostream& Err);

} // namespace vo::cli
