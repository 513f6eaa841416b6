#pragma once

// Text-to-text conversions behind the string commands "$c2h", "$h2c", "$cpt"
// and "$dcp" and the stored user list: a hexadecimal codec and a keyed,
// salted character cipher. All work on byte strings and keep no state.

#include <string>
#include <string_view>

#include "services/random.h"

namespace services {

// Two upper-case hexadecimal digits per character.
[[nodiscard]] std::string TextToHex(std::string_view text);

// One character per pair of digits (either case); empty when the length is
// odd. A pair is read up to its first character that is not a hexadecimal
// digit: "1G" gives character 1, "G1" character 0.
[[nodiscard]] std::string HexToText(std::string_view hex);

// Enciphers with a salt made from three numbers of the generator; the result
// is one character longer than the text, the salt character in its middle.
// Character code 255 cannot be told from 0 and deciphers as 0. An empty key
// gives an empty text (the generator still moves on by its three numbers).
[[nodiscard]] std::string Encipher(std::string_view text, std::string_view key, Random& random);

// The text that Encipher was given; empty when the input is shorter than two
// characters or the key is empty.
[[nodiscard]] std::string Decipher(std::string_view enciphered, std::string_view key);

}  // namespace services
