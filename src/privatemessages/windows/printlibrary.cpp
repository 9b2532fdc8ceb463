/*
 * Hands the print library's file name, its interface id and a readable name to the general plugin
 * loader, which does the work.
 */
#include "privatemessages/windows/printlibrary.h"

#include "foundation/pluginlibrary.h"
#include "privatemessages/windows/printpreviewer.h"

namespace printlibrary {

PrintPreviewer *load(QPluginLoader &loader, QString *error) {
  return pluginlibrary::loadAs<PrintPreviewer>(loader, QStringLiteral("libtavemoprint.so"),
                                               TAVEMO_PRINT_PREVIEWER_IID, QStringLiteral("print library"), error);
}

}  // namespace printlibrary
