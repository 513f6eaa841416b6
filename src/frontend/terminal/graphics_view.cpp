#include "frontend/terminal/graphics_view.h"

#include <chafa.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>

#include "frontend/terminal/cp437.h"
#include "frontend/terminal/pixel_image.h"
#include "services/screenshot.h"

namespace terminal {

namespace {

// The VGA monitor's shape: 320 x 200 and 640 x 480 both fill a 4:3 screen.
constexpr int kAspectWidth = 4;
constexpr int kAspectHeight = 3;
// A terminal cell is about twice as tall as wide when the terminal does not say.
constexpr int kDefaultCellWidth = 1;
constexpr int kDefaultCellHeight = 2;
// The text mode's width: a text cell of a graphics mode spans as many
// terminal columns as make its grid this wide (two in 13h, one in 12h).
constexpr int kTextModeColumns = 80;
// Kitty keeps every image it was sent; each new frame first deletes the old.
constexpr std::string_view kKittyDeleteAll = "\x1b_Ga=d\x1b\\";
// The one image this program shows in kitty, replaced by every new frame.
constexpr int kKittyImageId = 1;

PixelOutput DetectOutput(ChafaTermInfo* info) {
  if (chafa_term_info_have_seq(info, CHAFA_TERM_SEQ_BEGIN_KITTY_IMMEDIATE_IMAGE_V1)) {
    return PixelOutput::kKitty;
  }
  if (chafa_term_info_have_seq(info, CHAFA_TERM_SEQ_BEGIN_SIXELS)) return PixelOutput::kSixel;
  return PixelOutput::kSymbols;
}

ChafaCanvasMode SymbolCanvasMode(ColourDepth depth) {
  switch (depth) {
    case ColourDepth::kTrueColour:
      return CHAFA_CANVAS_MODE_TRUECOLOR;
    case ColourDepth::kIndexed256:
      return CHAFA_CANVAS_MODE_INDEXED_240;
    case ColourDepth::kAnsi16:
      return CHAFA_CANVAS_MODE_INDEXED_16;
    case ColourDepth::kAnsi8:
      break;
  }
  return CHAFA_CANVAS_MODE_INDEXED_8;
}

TermColour SymbolColour(gint raw, ColourDepth depth) {
  if (raw < 0) return VgaColour(0, depth);  // transparent: the black of the screen
  const auto value = static_cast<std::uint32_t>(raw);
  switch (depth) {
    case ColourDepth::kTrueColour:
      return {TermColour::Kind::kRgb, value & 0xFFFFFF};
    case ColourDepth::kIndexed256:
      return {TermColour::Kind::kIndexed, value & 255};
    case ColourDepth::kAnsi16:
    case ColourDepth::kAnsi8:
      break;
  }
  return {TermColour::Kind::kAnsi, value & 15};
}

}  // namespace

struct GraphicsView::Chafa {
  ChafaTermInfo* info = nullptr;
  ChafaSymbolMap* symbols = nullptr;
  ChafaCanvas* canvas = nullptr;
  int columns = 0, rows = 0, cell_width = 0, cell_height = 0;
  bool pixels = false;

  ~Chafa() {
    if (canvas) chafa_canvas_unref(canvas);
    if (symbols) chafa_symbol_map_unref(symbols);
    if (info) chafa_term_info_unref(info);
  }
};

ImagePlace FitPicture(int terminal_columns, int terminal_rows, int cell_width, int cell_height) {
  if (cell_width <= 0 || cell_height <= 0) {
    cell_width = kDefaultCellWidth;
    cell_height = kDefaultCellHeight;
  }
  ImagePlace place;
  if (terminal_columns <= 0 || terminal_rows <= 0) return place;
  // Width in cells for the full height: rows * cell_height pixels tall makes
  // 4/3 of that wide.
  place.rows = terminal_rows;
  place.columns = static_cast<int>(std::lround(static_cast<double>(terminal_rows) * cell_height *
                                               kAspectWidth / (kAspectHeight * cell_width)));
  if (place.columns > terminal_columns) {
    place.columns = terminal_columns;
    place.rows = static_cast<int>(std::lround(static_cast<double>(terminal_columns) * cell_width *
                                              kAspectHeight / (kAspectWidth * cell_height)));
  }
  place.columns = std::clamp(place.columns, 1, terminal_columns);
  place.rows = std::clamp(place.rows, 1, terminal_rows);
  place.row = (terminal_rows - place.rows) / 2;
  place.column = (terminal_columns - place.columns) / 2;
  return place;
}

int TextCellSpan(const services::Vga& vga) {
  const int columns = vga.text_columns();
  return columns > 0 ? std::max(1, kTextModeColumns / columns) : 1;
}

std::optional<ImagePlace> TextGridPlace(const services::Vga& vga, int terminal_columns,
                                        int terminal_rows) {
  ImagePlace place;
  place.columns = vga.text_columns() * TextCellSpan(vga);
  place.rows = vga.text_rows();
  if (place.columns <= 0 || place.rows <= 0 || place.columns > terminal_columns ||
      place.rows > terminal_rows) {
    return std::nullopt;
  }
  place.row = (terminal_rows - place.rows) / 2;
  place.column = (terminal_columns - place.columns) / 2;
  return place;
}

GraphicsView::GraphicsView(ColourDepth depth) : depth_(depth), chafa_(new Chafa) {
  chafa_->info = chafa_term_db_detect(chafa_term_db_get_default(), environ);
  output_ = DetectOutput(chafa_->info);
}

GraphicsView::GraphicsView(ColourDepth depth, PixelOutput output)
    : depth_(depth), output_(output), chafa_(new Chafa) {
  chafa_->info = chafa_term_db_detect(chafa_term_db_get_default(), environ);
  // A kind chosen by hand needs its sequences even when the environment does
  // not name a terminal that has them: those of a terminal that does.
  if (output != PixelOutput::kSymbols && DetectOutput(chafa_->info) != output) {
    const char* term = output == PixelOutput::kKitty ? "TERM=xterm-kitty" : "TERM=mlterm";
    char* envp[] = {const_cast<char*>(term), nullptr};
    chafa_term_info_unref(chafa_->info);
    chafa_->info = chafa_term_db_detect(chafa_term_db_get_default(), envp);
  }
}

GraphicsView::~GraphicsView() {
  delete chafa_;
}

void GraphicsView::Compose(const services::Screen& screen, int cell_width, int cell_height,
                           Frame& frame) {
  frame.cursor_visible = false;
  const services::Vga& vga = screen.vga();
  if (vga.width() <= 0 || vga.height() <= 0 || frame.width <= 0 || frame.height <= 0) return;
  // Real pixels need the cell size in pixels; a terminal that does not tell
  // it gets symbols. Pixel images keep off the last row, where finishing an
  // image would scroll the screen.
  const bool pixels =
      output_ != PixelOutput::kSymbols && cell_width > 0 && cell_height > 0 && frame.height > 1;
  // Symbols lie on the mode's text grid where the terminal holds it, so that
  // the text printed there can be shown as characters.
  const std::optional<ImagePlace> grid =
      pixels ? std::nullopt : TextGridPlace(vga, frame.width, frame.height);
  const ImagePlace place = grid ? *grid
                                : FitPicture(frame.width, pixels ? frame.height - 1 : frame.height,
                                             cell_width, cell_height);

  if (pixels) {
    ComposePixels(vga, cell_width, cell_height, frame);
    return;
  }
  Chafa& c = *chafa_;
  if (!c.canvas || c.columns != place.columns || c.rows != place.rows) {
    if (c.canvas) chafa_canvas_unref(c.canvas);
    ChafaCanvasConfig* config = chafa_canvas_config_new();
    chafa_canvas_config_set_geometry(config, place.columns, place.rows);
    if (!c.symbols) {
      // Block shapes draw in every terminal font; braille and sextants do not.
      c.symbols = chafa_symbol_map_new();
      chafa_symbol_map_add_by_tags(
          c.symbols, static_cast<ChafaSymbolTags>(CHAFA_SYMBOL_TAG_BLOCK | CHAFA_SYMBOL_TAG_SPACE));
      chafa_symbol_map_remove_by_tags(
          c.symbols,
          static_cast<ChafaSymbolTags>(CHAFA_SYMBOL_TAG_WIDE | CHAFA_SYMBOL_TAG_AMBIGUOUS));
    }
    chafa_canvas_config_set_pixel_mode(config, CHAFA_PIXEL_MODE_SYMBOLS);
    chafa_canvas_config_set_canvas_mode(config, SymbolCanvasMode(depth_));
    chafa_canvas_config_set_symbol_map(config, c.symbols);
    c.canvas = chafa_canvas_new(config);
    chafa_canvas_config_unref(config);
    c.columns = place.columns;
    c.rows = place.rows;
  }

  const services::RgbaImage image = services::RenderRgba(screen);
  if (image.width <= 0 || image.height <= 0) return;
  chafa_canvas_draw_all_pixels(c.canvas, CHAFA_PIXEL_RGBA8_UNASSOCIATED, image.pixels.data(),
                               image.width, image.height, image.width * 4);
  for (int y = 0; y < place.rows; ++y) {
    for (int x = 0; x < place.columns; ++x) {
      gint fg = 0, bg = 0;
      chafa_canvas_get_raw_colors_at(c.canvas, x, y, &fg, &bg);
      const gunichar glyph = chafa_canvas_get_char_at(c.canvas, x, y);
      frame.at(place.row + y, place.column + x) =
          TermCell{glyph ? static_cast<char32_t>(glyph) : U' ',
                   Style{SymbolColour(fg, depth_), SymbolColour(bg, depth_), false}};
    }
  }
  if (grid) ComposeTextLayer(vga, *grid, frame);
}

// Real pixels: the picture scaled by whole pixels into the terminal's pixel
// area, as sixels or as a kitty image. Sixels go one strip of cell height at
// a time, so that a change is sent as the strips it touches.
void GraphicsView::ComposePixels(const services::Vga& vga, int cell_width, int cell_height,
                                 Frame& frame) {
  // Off the last row, where finishing an image would scroll the screen.
  const int usable_rows = frame.height - 1;
  const PictureSize size =
      ScaledSize(vga.width(), vga.height(), frame.width * cell_width, usable_rows * cell_height);
  IndexedImage image = ScalePicture(vga, size);
  const int columns = (image.width + cell_width - 1) / cell_width;
  const int rows = (image.height + cell_height - 1) / cell_height;
  frame.image_row = std::max(0, (usable_rows - rows) / 2);
  frame.image_column = std::max(0, (frame.width - columns) / 2);
  const bool same_layout = shown_image_.width == image.width &&
                           shown_image_.height == image.height && shown_image_.rgb == image.rgb &&
                           shown_place_ == cell_height;
  if (output_ == PixelOutput::kKitty) {
    // A change is sent as the changed part of each strip of cell height,
    // written into the image already shown, unless that comes to more than
    // the whole image.
    frame.image = EncodeKitty(image, kKittyImageId);
    frame.image_erase = std::string(kKittyDeleteAll);
    if (same_layout) {
      std::string parts;
      for (const PixelRect& band : ChangedBands(shown_image_, image, cell_height)) {
        parts += EncodeKittyPart(image, kKittyImageId, band);
      }
      if (parts.size() < frame.image.size()) frame.image_update = std::move(parts);
    }
    frame.image_update_base = shown_hash_;
    shown_hash_ = std::hash<std::string>{}(frame.image);
    shown_image_ = std::move(image);
    shown_place_ = cell_height;
    return;
  }
  const auto cursor_to = [](int row, int column) {
    return "\x1b[" + std::to_string(row + 1) + ";" + std::to_string(column + 1) + "H";
  };
  for (int strip = 0; strip < rows; ++strip) {
    const int top = strip * cell_height;
    frame.image += cursor_to(frame.image_row + strip, frame.image_column);
    frame.image +=
        EncodeSixel(image, top, std::min(cell_height, image.height - top), colour_registers_);
  }
  std::string update = same_layout ? std::string() : frame.image;
  if (same_layout) {
    // A changed strip goes again only from the first to the last cell that
    // changed, whole cells high: a sixel image starts at the cursor's cell.
    for (const PixelRect& band : ChangedBands(shown_image_, image, cell_height)) {
      const int strip = band.y / cell_height;
      const int top = strip * cell_height;
      const int height = std::min(cell_height, image.height - top);
      const int first_cell = band.x / cell_width;
      const int left = first_cell * cell_width;
      const int right =
          std::min(image.width, ((band.x + band.width - 1) / cell_width + 1) * cell_width);
      update += cursor_to(frame.image_row + strip, frame.image_column + first_cell);
      update += EncodeSixel(CropImage(image, {left, top, right - left, height}), 0, height,
                            colour_registers_);
    }
  }
  frame.image_update = std::move(update);
  frame.image_update_base = shown_hash_;
  shown_hash_ = std::hash<std::string>{}(frame.image);
  shown_image_ = std::move(image);
  shown_place_ = cell_height;
}

// Every text cell whose pixels still show what was printed there becomes the
// character itself in its colours, so text stays text: readable, selectable.
void GraphicsView::ComposeTextLayer(const services::Vga& vga, const ImagePlace& grid,
                                    Frame& frame) const {
  const int span = TextCellSpan(vga);
  for (int row = 0; row < vga.text_rows(); ++row) {
    for (int column = 0; column < vga.text_columns(); ++column) {
      const std::optional<services::TextCell> text = vga.IntactText(row, column);
      if (!text) continue;
      const Style style{RgbColour(services::DacRgb(vga.dac()[text->foreground]), depth_),
                        RgbColour(services::DacRgb(vga.dac()[text->background]), depth_), false};
      const int left = grid.column + column * span;
      frame.at(grid.row + row, left) = TermCell{kCp437Glyphs[text->ch], style};
      for (int k = 1; k < span; ++k) frame.at(grid.row + row, left + k) = TermCell{U' ', style};
    }
  }
}

}  // namespace terminal
