#pragma once

// A window that follows the colour theme. The window registry calls DoSkin
// on each of its windows when the theme changes; a window that keeps its
// design colours says so with an empty DoSkin.
class Skinnable {
 public:
  virtual ~Skinnable() = default;
  virtual void DoSkin() = 0;

 protected:
  Skinnable() = default;
  Skinnable(const Skinnable &) = default;
  Skinnable &operator=(const Skinnable &) = default;
};
