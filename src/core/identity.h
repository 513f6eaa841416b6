#pragma once

#include <algorithm>
#include <cstddef>
#include <string>
#include <string_view>

namespace core {

// A text field of fixed width: a shorter text is padded with spaces, a longer
// one cut.
template <std::size_t Width>
class FixedText {
 public:
  FixedText() : text_(Width, ' ') {}
  FixedText& operator=(std::string_view text) {
    text_.assign(text.substr(0, std::min(text.size(), Width)));
    text_.resize(Width, ' ');
    return *this;
  }
  const std::string& str() const { return text_; }
  static constexpr std::size_t width() { return Width; }

 private:
  std::string text_;
};

struct SystemIdentity {
  FixedText<65> sysname;
  FixedText<65> nodename;
  FixedText<65> release;
  FixedText<65> version;
  FixedText<65> machine;
  FixedText<65> domainname;
  FixedText<24> extra24;
  FixedText<80> extra80;
  FixedText<30> builddate;
};

// The release banner holds the code page 437 byte 0xE1 (the letter sharp s).
inline const std::string kReleaseBanner = std::string("Tollbrook Ostrel ") + '\xE1' +
                                          "-release 0.1 (Glenvarre)";
inline constexpr std::string_view kKernelText = "Pellax v11.4 / Ostrel 0.0.5";

// Start-up steps 2 and 4: the values the identity is given.
void SetHostIdentity(SystemIdentity& identity);
void SetReleaseIdentity(SystemIdentity& identity);

}  // namespace core
