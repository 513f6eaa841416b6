// Draws the six pictures of the graphic boot screen and writes them as
// 256-colour bitmaps into a folder:
//   boot-pictures OUTDIR
// Bootup.bmp is the whole 320 x 200 screen and brings the palette; the five
// icons (36 x 30) are drawn over its left column in the order the boot
// reaches its steps, with colour 255 as their see-through colour. Every file
// carries the same palette, so any of them may load it.

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <string>

#include "canvas.h"

namespace pictures {
namespace {

// --- the palette ---------------------------------------------------------------
// 0-15 the VGA text colours (the bar's frame is colour 7); 16-31 the
// accent, 19 being the progress bar's fill; then ramps for the sky, metal,
// gold, circuit green, the failure red and the two mountain ranges; 255 is
// the see-through colour of the icons and the boot screen's flood fill.
constexpr int kAccent = 16;
constexpr int kBarFill = 19;
constexpr int kAccentRamp = 20, kAccentRampSize = 12;
constexpr int kSky = 32, kSkySize = 64;
constexpr int kGrey = 96, kGreySize = 64;
constexpr int kGold = 160, kGoldSize = 32;
constexpr int kGreen = 192, kGreenSize = 32;
constexpr int kRed = 224, kRedSize = 16;
constexpr int kFarHills = 240, kFarHillsSize = 8;
constexpr int kNearHills = 248, kNearHillsSize = 7;
constexpr int kClear = 255;

constexpr Rgb kVgaText[16] = {
    {0x00, 0x00, 0x00}, {0x00, 0x00, 0xAA}, {0x00, 0xAA, 0x00}, {0x00, 0xAA, 0xAA},
    {0xAA, 0x00, 0x00}, {0xAA, 0x00, 0xAA}, {0xAA, 0x55, 0x00}, {0xAA, 0xAA, 0xAA},
    {0x55, 0x55, 0x55}, {0x55, 0x55, 0xFF}, {0x55, 0xFF, 0x55}, {0x55, 0xFF, 0xFF},
    {0xFF, 0x55, 0x55}, {0xFF, 0x55, 0xFF}, {0xFF, 0xFF, 0x55}, {0xFF, 0xFF, 0xFF},
};

struct Stop {
  double at;
  Rgb colour;
};

Rgb Mix(Rgb a, Rgb b, double t) {
  auto lerp = [t](int x, int y) { return static_cast<std::uint8_t>(std::lround(x + (y - x) * t)); };
  return {lerp(a.r, b.r), lerp(a.g, b.g), lerp(a.b, b.b)};
}

template <std::size_t N>
void FillRamp(Palette& palette, int first, int count, const Stop (&stops)[N]) {
  for (int i = 0; i < count; ++i) {
    const double t = count == 1 ? 0 : static_cast<double>(i) / (count - 1);
    std::size_t k = 0;
    while (k + 2 < N && t > stops[k + 1].at) ++k;
    const double span = stops[k + 1].at - stops[k].at;
    palette[static_cast<std::size_t>(first + i)] =
        Mix(stops[k].colour, stops[k + 1].colour, span > 0 ? (t - stops[k].at) / span : 0);
  }
}

Palette MakePalette() {
  Palette palette{};
  for (int i = 0; i < 16; ++i) palette[static_cast<std::size_t>(i)] = kVgaText[i];
  palette[kAccent + 0] = {0x08, 0x0C, 0x1C};  // bar trough
  palette[kAccent + 1] = {0x14, 0x22, 0x3C};  // panel
  palette[kAccent + 2] = {0x2A, 0x4A, 0x70};  // panel edge
  palette[kBarFill] = {0x3C, 0xD2, 0xF4};
  const Stop accent[] = {
      {0, {0x10, 0x3C, 0x5C}}, {0.5, {0x3C, 0xD2, 0xF4}}, {1, {0xE8, 0xFC, 0xFF}}};
  FillRamp(palette, kAccentRamp, kAccentRampSize, accent);
  const Stop sky[] = {{0, {0x03, 0x04, 0x14}},    {0.35, {0x1A, 0x12, 0x46}},
                      {0.62, {0x5C, 0x20, 0x68}}, {0.82, {0xC4, 0x4C, 0x44}},
                      {0.93, {0xF2, 0x8E, 0x3E}}, {1, {0xFC, 0xD4, 0x7C}}};
  FillRamp(palette, kSky, kSkySize, sky);
  const Stop grey[] = {{0, {0x00, 0x00, 0x00}}, {1, {0xFC, 0xFC, 0xFF}}};
  FillRamp(palette, kGrey, kGreySize, grey);
  const Stop gold[] = {{0, {0x34, 0x1C, 0x00}}, {0.6, {0xE0, 0x9C, 0x24}}, {1, {0xFF, 0xEE, 0xA8}}};
  FillRamp(palette, kGold, kGoldSize, gold);
  const Stop green[] = {
      {0, {0x02, 0x16, 0x0A}}, {0.6, {0x18, 0x8C, 0x4C}}, {1, {0x8C, 0xF4, 0xAC}}};
  FillRamp(palette, kGreen, kGreenSize, green);
  const Stop red[] = {{0, {0x2C, 0x02, 0x04}}, {0.6, {0xD8, 0x20, 0x20}}, {1, {0xFF, 0xB0, 0xA0}}};
  FillRamp(palette, kRed, kRedSize, red);
  const Stop far[] = {{0, {0x40, 0x22, 0x62}}, {1, {0x24, 0x16, 0x44}}};
  FillRamp(palette, kFarHills, kFarHillsSize, far);
  const Stop near[] = {{0, {0x1A, 0x10, 0x30}}, {1, {0x06, 0x05, 0x10}}};
  FillRamp(palette, kNearHills, kNearHillsSize, near);
  palette[kClear] = {0x00, 0x00, 0x00};
  return palette;
}

// A reproducible little generator for the stars.
struct Dice {
  std::uint32_t state;
  int Next(int below) {
    state = state * 1103515245u + 12345u;
    return static_cast<int>((state >> 16) % static_cast<std::uint32_t>(below));
  }
};

// A ridge line: the height of a range of hills at x, from a few waves.
double Ridge(double x, double base, double a1, double f1, double a2, double f2, double phase) {
  return base - a1 * std::sin(x * f1 + phase) - a2 * std::sin(x * f2 + 2.1 * phase) -
         0.8 * a2 * std::fabs(std::sin(x * f2 * 2.7 + phase));
}

// --- the boot screen -------------------------------------------------------------

constexpr int kScreenW = 320, kScreenH = 200;
constexpr int kHorizon = 164;
constexpr int kPanelRight = 37, kPanelBottom = 121;

Canvas DrawBootup() {
  Canvas c(kScreenW, kScreenH, kSky);

  // A dusk sky, dark at the top, glowing at the horizon.
  c.Shade([](int x, int y) { return Ramp(kSky, kSkySize, std::pow(y / 150.0, 1.25), x, y); });

  Dice dice{20050816};
  for (int i = 0; i < 90; ++i) {
    const int x = dice.Next(kScreenW), y = dice.Next(96);
    const int bright = 20 + dice.Next(44) - y / 3;
    c.Set(x, y, static_cast<std::uint8_t>(kGrey + std::clamp(bright, 18, kGreySize - 1)));
    if (i % 11 == 0) {  // a few bright ones with rays
      for (const auto& [dx, dy] : {std::pair{1, 0}, {-1, 0}, {0, 1}, {0, -1}}) {
        c.Set(x + dx, y + dy, static_cast<std::uint8_t>(kGrey + 30));
      }
    }
  }

  // The setting sun, banded in its lower half.
  constexpr double kSunX = 222, kSunY = 112, kSunR = 42;
  c.Shade([&](int x, int y) {
    const double dx = x + 0.5 - kSunX, dy = y + 0.5 - kSunY;
    if (dx * dx + dy * dy > kSunR * kSunR) return -1;
    const double below = dy + 6;
    if (below > 0) {
      const double band = std::fmod(below, 8.0);
      if (band < 1.0 + below / 9.0) return -1;
    }
    const double t = 1.0 - (dy + kSunR) / (2 * kSunR);
    return static_cast<int>(Ramp(kGold, kGoldSize, 0.35 + 0.65 * t, x, y));
  });

  // Two ranges of hills in front of it, and the dark plain of the bar.
  c.Shade([](int x, int y) {
    const double far = Ridge(x, 128, 7, 0.031, 5, 0.083, 0.6);
    if (y < far) return -1;
    return static_cast<int>(Ramp(kFarHills, kFarHillsSize, (y - far) / 30.0, x, y));
  });
  c.Shade([](int x, int y) {
    const double near = Ridge(x, 148, 6, 0.022, 4, 0.061, 2.3);
    if (y < near) return -1;
    return static_cast<int>(Ramp(kNearHills, kNearHillsSize, (y - near) / 18.0, x, y));
  });
  c.FillRect(0, kHorizon, kScreenW - 1, kScreenH - 1, kNearHills + kNearHillsSize - 1);
  c.Line(0, kHorizon, kScreenW - 1, kHorizon, kAccent + 2);

  // The panel the step icons appear on.
  c.Shade([](int x, int y) {
    if (x > kPanelRight || y > kPanelBottom) return -1;
    return (x + y) % 2 == 0 ? kAccent + 1 : kAccent;
  });
  c.Line(kPanelRight + 1, 0, kPanelRight + 1, kPanelBottom + 1, kAccent + 2);
  c.Line(0, kPanelBottom + 1, kPanelRight + 1, kPanelBottom + 1, kAccent + 2);
  for (int slot = 1; slot < 4; ++slot) {
    for (int x = 4; x < kPanelRight - 3; x += 2) c.Set(x, slot * 30 - 1, kAccent + 2);
  }

  // The name, with a shadow, lit from above.
  const std::string name = "OSTREL";
  constexpr int kScale = 5;
  const int name_x = 40 + (kScreenW - 40 - Canvas::TextWidth(name, kScale)) / 2;
  constexpr int kNameY = 18;
  c.Text(name_x + 3, kNameY + 3, name, kScale, [](int) { return std::uint8_t{kSky}; });
  c.Text(name_x, kNameY, name, kScale, [](int row) {
    return static_cast<std::uint8_t>(kAccentRamp + kAccentRampSize - 1 - row * 3 / 2);
  });
  const std::string kernel = "PELLAX KERNEL 11.4";
  c.Text(40 + (kScreenW - 40 - Canvas::TextWidth(kernel, 1)) / 2, kNameY + 7 * kScale + 8, kernel,
         1, [](int) { return std::uint8_t{kGrey + 44}; });

  // Under the progress bar's frame (5,179)-(315,186): a dark trough.
  c.FillRect(6, 180, 314, 185, kAccent);
  c.Text(6, 170, "LOADING", 1, [](int) { return std::uint8_t{kGrey + 40}; });
  const std::string release = "0.0.5";
  c.Text(315 - Canvas::TextWidth(release, 1), 190, release, 1,
         [](int) { return std::uint8_t{kGrey + 28}; });
  return c;
}

// --- the step icons --------------------------------------------------------------

constexpr int kIconW = 36, kIconH = 30;

Canvas DrawKeyboard() {
  Canvas c(kIconW, kIconH, kClear);
  // The cable, then the body with a lit top edge and a dark lower one.
  c.Line(18, 8, 18, 4, kGrey + 20);
  c.Line(18, 4, 22, 2, kGrey + 20);
  c.Line(22, 2, 28, 2, kGrey + 20);
  c.FillRect(3, 9, 32, 24, kGrey + 24);
  c.Line(4, 8, 31, 8, kGrey + 44);
  c.Line(2, 10, 2, 23, kGrey + 34);
  c.Line(33, 10, 33, 23, kGrey + 14);
  c.Line(4, 25, 31, 25, kGrey + 10);
  for (int row = 0; row < 3; ++row) {
    for (int key = 0; key < 7; ++key) {
      const int x = 4 + key * 4 + (row == 1 ? 1 : 0), y = 10 + row * 4;
      c.FillRect(x, y, x + 2, y + 2, kGrey + 54);
      c.Line(x, y + 2, x + 2, y + 2, kGrey + 36);
    }
  }
  c.FillRect(10, 22, 25, 23, kGrey + 54);
  c.Line(10, 23, 25, 23, kGrey + 36);
  c.Set(29, 22, kBarFill);  // the power light
  return c;
}

Canvas DrawSundial() {
  Canvas c(kIconW, kIconH, kClear);
  constexpr double kCx = 18, kCy = 19, kRx = 16, kRy = 9;
  c.Shade([&](int x, int y) {
    const double nx = (x + 0.5 - kCx) / kRx, ny = (y + 0.5 - kCy) / kRy;
    const double d = nx * nx + ny * ny;
    if (d > 1) return -1;
    if (d > 0.78) return static_cast<int>(Ramp(kGold, kGoldSize, 0.35 - 0.2 * ny, x, y));
    return static_cast<int>(Ramp(kGold, kGoldSize, 0.72 - 0.28 * ny, x, y));
  });
  // The hour marks around the back half of the face.
  for (int hour = 0; hour <= 8; ++hour) {
    const double angle = 3.14159265 * (1.0 + hour / 8.0);
    const int x = static_cast<int>(std::lround(kCx + 0.8 * kRx * std::cos(angle)));
    const int y = static_cast<int>(std::lround(kCy + 0.8 * kRy * std::sin(angle)));
    c.Set(x, y, kGold + 4);
  }
  // The shadow the gnomon casts, then the gnomon itself.
  c.Line(18, 19, 7, 23, kGold + 6);
  c.Line(18, 20, 8, 24, kGold + 10);
  c.FillPolygon({{{13.0, 19.5}, {24.5, 19.5}, {24.5, 5.0}}}, kGrey + 30);
  c.Line(13, 19, 24, 5, kGrey + 52);
  c.Line(24, 5, 24, 19, kGrey + 18);
  // The rim's underside.
  c.Shade([&](int x, int y) {
    const double nx = (x + 0.5 - kCx) / kRx, ny = (y + 0.5 - (kCy + 2)) / kRy;
    if (nx * nx + ny * ny > 1 || y < kCy + 1) return -1;
    const double ox = (x + 0.5 - kCx) / kRx, oy = (y + 0.5 - kCy) / kRy;
    return ox * ox + oy * oy <= 1 ? -1 : kGold + 5;
  });
  return c;
}

Canvas DrawRam() {
  Canvas c(kIconW, kIconH, kClear);
  c.FillRect(1, 8, 34, 23, kGreen + 14);
  c.Line(1, 8, 34, 8, kGreen + 22);
  c.Line(1, 23, 34, 23, kGreen + 6);
  c.Line(1, 8, 1, 23, kGreen + 18);
  c.Line(34, 8, 34, 23, kGreen + 8);
  // Traces on the board.
  for (int x = 4; x < 33; x += 3) c.Set(x, 21, kGreen + 20);
  for (int chip = 0; chip < 4; ++chip) {
    const int x = 3 + chip * 8;
    c.FillRect(x, 10, x + 5, 18, kGrey + 6);
    c.Line(x, 10, x + 5, 10, kGrey + 16);
    c.Set(x + 1, 11, kGrey + 30);
    for (int pin = 0; pin < 3; ++pin) c.Set(x + 1 + 2 * pin, 19, kGrey + 44);
  }
  // Gold contacts along the lower edge, with the key notch.
  for (int x = 3; x < 33; x += 2) {
    if (x == 17) continue;
    c.Line(x, 24, x, 27, kGold + 24);
    c.Set(x, 24, kGold + 30);
  }
  c.FillRect(1, 24, 34, 24, kClear);
  c.Line(2, 24, 33, 24, kGreen + 6);
  return c;
}

Canvas DrawGear() {
  Canvas c(kIconW, kIconH, kClear);
  constexpr double kCx = 18, kCy = 15;
  constexpr int kTeeth = 9;
  c.Shade([&](int x, int y) {
    const double dx = x + 0.5 - kCx, dy = y + 0.5 - kCy;
    const double d = std::sqrt(dx * dx + dy * dy);
    const double angle = std::atan2(dy, dx);
    const double tooth = std::cos(angle * kTeeth);
    const double outer = tooth > 0.15 ? 13.5 : 10.5;
    if (d > outer || d < 3.6) return -1;
    // Light from the upper left; a groove between hub and rim.
    const double facing = d > 0 ? (-dx * 0.6 - dy * 0.8) / d : 0;
    double t = 0.5 + 0.3 * facing * std::min(1.0, d / 8.0);
    if (d > 6.2 && d < 7.4) t -= 0.28;
    if (d > outer - 1.0) t += 0.12 * facing;
    return static_cast<int>(Ramp(kGrey, kGreySize, t, x, y));
  });
  return c;
}

Canvas DrawFail() {
  Canvas c(kIconW, kIconH, kClear);
  c.Shade([](int x, int y) {
    // A rounded plate that covers the icon it fails.
    const int inset_x = std::max(0, std::max(2 - x, x - (kIconW - 3)));
    const int inset_y = std::max(0, std::max(2 - y, y - (kIconH - 3)));
    if (inset_x * inset_x + inset_y * inset_y > 4) return -1;
    const bool edge =
        x == 0 || y == 0 || x == kIconW - 1 || y == kIconH - 1 || inset_x + inset_y > 1;
    return edge ? kRed + 9 : static_cast<int>(Ramp(kRed, kRedSize, 0.45 - y / 90.0, x, y));
  });
  for (int w = -1; w <= 1; ++w) {
    c.Line(9 + w, 5, 26 + w, 24, kRed + kRedSize - 1);
    c.Line(26 + w, 5, 9 + w, 24, kRed + kRedSize - 1);
  }
  return c;
}

bool Write(const std::string& folder, const char* name, const Canvas& canvas,
           const Palette& palette) {
  const std::string path = folder + "/" + name;
  std::ofstream out(path, std::ios::binary);
  const std::string bytes = canvas.Bitmap(palette);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  if (!out) {
    std::fprintf(stderr, "boot-pictures: cannot write %s\n", path.c_str());
    return false;
  }
  return true;
}

}  // namespace
}  // namespace pictures

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: boot-pictures OUTDIR\n");
    return 2;
  }
  using namespace pictures;
  const std::string folder = argv[1];
  const Palette palette = MakePalette();
  bool ok = Write(folder, "Bootup.bmp", DrawBootup(), palette);
  ok = Write(folder, "Keyboard.bmp", DrawKeyboard(), palette) && ok;
  ok = Write(folder, "Sundial.bmp", DrawSundial(), palette) && ok;
  ok = Write(folder, "RAM.bmp", DrawRam(), palette) && ok;
  ok = Write(folder, "Gear.bmp", DrawGear(), palette) && ok;
  ok = Write(folder, "Fail.bmp", DrawFail(), palette) && ok;
  return ok ? 0 : 1;
}
