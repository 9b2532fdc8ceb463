#pragma once

#include <utility>

namespace netplugin {

// Calls a copy, so that the callback may replace or clear itself.
template <typename F, typename... Args>
void call(const F &callback, Args &&...args) {
  if (!callback) return;
  F copy = callback;
  copy(std::forward<Args>(args)...);
}

}  // namespace netplugin
