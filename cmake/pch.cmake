# Precompiled headers, for clang builds (the fuzz build): each kind of library
# shares one, made by its first library and reused by the rest (they have the
# same flags), which halves the fuzz build's processor time. Core libraries
# get QtCore headers only, since they link no display library. GCC builds use
# none: with debug information its precompiled Qt headers weigh 160 to 270 MB,
# and loading one, mostly page faults, costs more processor time than parsing
# the headers saves, on the tests as on the libraries.
option(TAVEMO_PCH "Precompile the Qt headers most sources include (clang only)" ON)

set(tavemo_pch_core <algorithm> <array> <functional> <memory> <optional> <vector>
    <QByteArray> <QDir> <QFile> <QFileInfo> <QHash> <QList> <QObject> <QPointer> <QString>
    <QStringList> <QTimer> <QUrl>)
set(tavemo_pch_windows ${tavemo_pch_core} <QAction> <QApplication> <QCloseEvent> <QHBoxLayout>
    <QKeyEvent> <QLabel> <QLineEdit> <QMenu> <QMessageBox> <QMouseEvent> <QPainter> <QPlainTextEdit>
    <QPushButton> <QStatusBar> <QTreeWidget> <QVBoxLayout> <QWidget>)

if(NOT CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
  set(TAVEMO_PCH OFF)
endif()
if(TAVEMO_PCH)
  # A precompiled header that does not fit the source fails its compile.
  add_compile_options(-Winvalid-pch)
endif()

# tavemo_pch(<target> <kind>): <target> uses the precompiled header of <kind>
# (core or windows).
function(tavemo_pch target kind)
  if(TAVEMO_PCH)
    set_property(GLOBAL APPEND PROPERTY tavemo_pch_users_${kind} ${target})
  endif()
endfunction()

# Called once every library exists.
function(tavemo_apply_pch)
  foreach(kind core windows)
    get_property(users GLOBAL PROPERTY tavemo_pch_users_${kind})
    if(users)
      list(POP_FRONT users maker)
      target_precompile_headers(${maker} PRIVATE ${tavemo_pch_${kind}})
      foreach(user ${users})
        target_precompile_headers(${user} REUSE_FROM ${maker})
      endforeach()
    endif()
  endforeach()
endfunction()
