#pragma once

#include <QString>

// What a left click on the tray icon does, decided from the program's state
// at the moment of the click.
namespace tray {

enum class Target { Register, Main, Login };
enum class Step {
  Activate,  // bring the target to the front with the focus
  Hide,      // it was already active: activate, then hide it
  Show,      // it was hidden: show it
};

struct ClickState {
  bool registerVisible = false;
  bool loggedIn = false;
  bool targetVisible = false;
  QString targetHandle;  // the target's window id as decimal text
  QString lastActive;    // the window that was active before the click
};

struct ClickAction {
  Target target = Target::Login;
  Step step = Step::Activate;
  int picture = 0;  // tray picture to show afterwards; 0 keeps the current one

  bool operator==(const ClickAction &) const = default;
};

ClickAction DecideLeftClick(const ClickState &state);

}  // namespace tray
