#pragma once

#include <QString>

class PrintPreviewer;
class QPluginLoader;

// Finding and loading the print library: TAVEMO_PLUGIN_PATH when set, else
// beside the program, as for the media library.
namespace printlibrary {

// Loads the library through `loader` and returns its previewer, or null with
// `error` set. The metadata is checked before any of the library's code
// runs. The library stays loaded: its code must outlive what it made.
PrintPreviewer *load(QPluginLoader &loader, QString *error);

}  // namespace printlibrary
