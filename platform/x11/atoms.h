/*
 * Lists every X atom name once, as an X-macro that applies whatever macro it is given to each
 * name. One list can then produce both the fields that hold the atoms and any code that walks them
 * by name. Atoms turns the list into a plain struct with one field per name.
 */
#pragma once

#include <xcb/xcb.h>

namespace lumora::platform::x11 {

// Every atom the backend uses, interned together when the connection opens.
#define LUMORA_X11_ATOMS(X)          \
  X(UTF8_STRING)                     \
  X(COMPOUND_TEXT)                   \
  X(WM_STATE)                        \
  X(WM_CHANGE_STATE)                 \
  X(WM_PROTOCOLS)                    \
  X(WM_DELETE_WINDOW)                \
  X(_NET_SUPPORTED)                  \
  X(_NET_SUPPORTING_WM_CHECK)        \
  X(_NET_CLIENT_LIST)                \
  X(_NET_CLIENT_LIST_STACKING)       \
  X(_NET_ACTIVE_WINDOW)              \
  X(_NET_CURRENT_DESKTOP)            \
  X(_NET_NUMBER_OF_DESKTOPS)         \
  X(_NET_WORKAREA)                   \
  X(_NET_CLOSE_WINDOW)               \
  X(_NET_MOVERESIZE_WINDOW)          \
  X(_NET_RESTACK_WINDOW)             \
  X(_NET_WM_NAME)                    \
  X(_NET_WM_PID)                     \
  X(_NET_WM_ICON)                    \
  X(_NET_WM_ICON_GEOMETRY)           \
  X(_NET_WM_DESKTOP)                 \
  X(_NET_WM_STRUT)                   \
  X(_NET_WM_STRUT_PARTIAL)           \
  X(_NET_FRAME_EXTENTS)              \
  X(_NET_WM_WINDOW_OPACITY)          \
  X(_NET_WM_WINDOW_TYPE)             \
  X(_NET_WM_WINDOW_TYPE_NORMAL)      \
  X(_NET_WM_WINDOW_TYPE_DIALOG)      \
  X(_NET_WM_WINDOW_TYPE_UTILITY)     \
  X(_NET_WM_WINDOW_TYPE_TOOLBAR)     \
  X(_NET_WM_WINDOW_TYPE_MENU)        \
  X(_NET_WM_WINDOW_TYPE_SPLASH)      \
  X(_NET_WM_WINDOW_TYPE_DOCK)        \
  X(_NET_WM_WINDOW_TYPE_DESKTOP)     \
  X(_NET_WM_WINDOW_TYPE_NOTIFICATION)\
  X(_NET_WM_STATE)                   \
  X(_NET_WM_STATE_HIDDEN)            \
  X(_NET_WM_STATE_MAXIMIZED_VERT)    \
  X(_NET_WM_STATE_MAXIMIZED_HORZ)    \
  X(_NET_WM_STATE_FULLSCREEN)        \
  X(_NET_WM_STATE_ABOVE)             \
  X(_NET_WM_STATE_BELOW)             \
  X(_NET_WM_STATE_SKIP_TASKBAR)      \
  X(_NET_WM_STATE_SKIP_PAGER)        \
  X(_NET_WM_STATE_STICKY)            \
  X(_NET_WM_ALLOWED_ACTIONS)         \
  X(_NET_WM_ACTION_CLOSE)            \
  X(_NET_WM_ACTION_MINIMIZE)         \
  X(_NET_WM_ACTION_MAXIMIZE_HORZ)    \
  X(_NET_WM_ACTION_MAXIMIZE_VERT)    \
  X(_NET_WM_ACTION_FULLSCREEN)       \
  X(RESOURCE_MANAGER)

// Each field is named exactly as its atom and starts as XCB_ATOM_NONE, so it reads as none until
// something assigns it the server's atom.
struct Atoms {
// Expands X(name) to "xcb_atom_t name = XCB_ATOM_NONE;". It is undefined right after use, so the
// short helper name cannot clash elsewhere.
#define LUMORA_X11_ATOM_FIELD(name) xcb_atom_t name = XCB_ATOM_NONE;
  LUMORA_X11_ATOMS(LUMORA_X11_ATOM_FIELD)
#undef LUMORA_X11_ATOM_FIELD
};

}  // namespace lumora::platform::x11
