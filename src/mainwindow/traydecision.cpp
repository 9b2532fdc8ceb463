#include "mainwindow/traydecision.h"

namespace tray {

ClickAction DecideLeftClick(const ClickState &state) {
  if (state.registerVisible) return {Target::Register, Step::Activate, 0};
  const Target target = state.loggedIn ? Target::Main : Target::Login;
  if (!state.targetVisible) return {target, Step::Show, state.loggedIn ? 4 : 2};
  // Clicking the tray makes the tray the active window, so the window that
  // was active before the click decides between raising and hiding.
  if (state.targetHandle != state.lastActive) return {target, Step::Activate, 0};
  return {target, Step::Hide, state.loggedIn ? 3 : 1};
}

}  // namespace tray
