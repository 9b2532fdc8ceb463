#pragma once

struct xcb_connection_t;

// Qt's own connection to the X server; null on another platform.
xcb_connection_t *QtXConnection();
