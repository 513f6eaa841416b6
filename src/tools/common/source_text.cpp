/*
 * Turns a byte stream into quoted hex assignments sent piecewise to a sink: the constructor opens
 * the first line, Add may be called repeatedly, and Finish must come last to close the final
 * quote.
 */
#include "tools/common/source_text.h"

namespace tools {

namespace {

constexpr std::string_view kHexDigits = "0123456789ABCDEF";

}  // namespace

SourceTextEncoder::SourceTextEncoder(std::string_view variable, int width, SourceTextSink& sink)
    : next_start_(std::string(variable) + " = " + std::string(variable) + " + \""),
      limit_(width < 0 ? 0 : static_cast<std::size_t>(width)),
      sink_(sink) {
  const std::string first_start = std::string(variable) + " = \"";
  sink_.Text(first_start);
  line_length_ = first_start.size();
}

void SourceTextEncoder::Add(std::span<const std::uint8_t> code) {
  for (const std::uint8_t byte : code) {
    // Leaves room for two digits and the closing quote: with V and width 80, 37 bytes make 5 + 74
    // + 1 = 80 characters.
    if (line_length_ + 2 >= limit_) {
      sink_.Text("\"");
      sink_.LineEnd();
      sink_.Text(next_start_);
      line_length_ = next_start_.size();
    }
    const char digits[2] = {kHexDigits[byte >> 4], kHexDigits[byte & 0x0F]};
    sink_.Text(std::string_view(digits, 2));
    line_length_ += 2;
  }
}

void SourceTextEncoder::Finish() {
  sink_.Text("\"");
  sink_.LineEnd();
}

}  // namespace tools
