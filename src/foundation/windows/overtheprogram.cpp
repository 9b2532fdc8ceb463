#include "foundation/windows/overtheprogram.h"

#include "foundation/windows/xconnection.h"

#include <QWidget>

#include <xcb/xcb.h>

void KeepOverTheProgram(QWidget *window) {
  xcb_connection_t *c = window ? QtXConnection() : nullptr;
  if (!c) return;
  // Transient for the root window, which window managers read as transient
  // for the window's group (Qt names the program's group on every window).
  // Qt sets the property as it maps the window: it is set again after.
  const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
  xcb_change_property(c, XCB_PROP_MODE_REPLACE, xcb_window_t(window->winId()), XCB_ATOM_WM_TRANSIENT_FOR,
                      XCB_ATOM_WINDOW, 32, 1, &root);
  xcb_flush(c);
}
