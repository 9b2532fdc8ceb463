#pragma once

// Layouts and stored placements measure in twips, 15 to a pixel.
namespace twips {

inline constexpr int kPerPixel = 15;

constexpr int toPixels(int value) {
  return value / kPerPixel;
}

constexpr int fromPixels(int value) {
  return value * kPerPixel;
}

}  // namespace twips
