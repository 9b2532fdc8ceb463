#pragma once

#include <QString>

class MediaFactory;
class QPluginLoader;

// Finding and loading the media library: TAVEMO_PLUGIN_PATH when set, else
// beside the program, as for the tray library.
namespace medialibrary {

// Loads the library through `loader` and returns its factory, or null with
// `error` set. The metadata is checked before any of the library's code
// runs. The library stays loaded: its code must outlive what it made.
MediaFactory *load(QPluginLoader &loader, QString *error);

}  // namespace medialibrary
