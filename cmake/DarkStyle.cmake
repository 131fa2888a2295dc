# Generates a resource file that compiles QDarkStyleSheet in as
# ":qdarkstyle/style.qss" with its icons under ":qss_icons/dark/rc/".
# The files come from Debian's python3-qdarkstyle: installed, or unpacked by
# scripts/install-deps.sh into .deps/ (the package itself drags in PyQt5).
set(_qds_candidates
  ${CMAKE_SOURCE_DIR}/.deps/qdarkstyle/usr/lib/python3/dist-packages/qdarkstyle/dark
  /usr/lib/python3/dist-packages/qdarkstyle/dark)
set(QDARKSTYLE_DARK_DIR "" CACHE PATH "Folder holding QDarkStyleSheet's darkstyle.qss and rc/")
if(NOT QDARKSTYLE_DARK_DIR)
  foreach(_dir ${_qds_candidates})
    if(EXISTS ${_dir}/darkstyle.qss)
      set(QDARKSTYLE_DARK_DIR ${_dir} CACHE PATH "" FORCE)
      break()
    endif()
  endforeach()
endif()
if(NOT EXISTS "${QDARKSTYLE_DARK_DIR}/darkstyle.qss")
  message(FATAL_ERROR "QDarkStyleSheet not found: run scripts/install-deps.sh first")
endif()

# Written with file(WRITE), not configure_file: icon names contain "@2x".
function(tamsel_darkstyle_qrc OUT_VAR)
  set(_qrc ${CMAKE_CURRENT_BINARY_DIR}/darkstyle.qrc)
  file(GLOB _icons RELATIVE ${QDARKSTYLE_DARK_DIR}/rc ${QDARKSTYLE_DARK_DIR}/rc/*.png)
  list(SORT _icons)
  set(_text "<!DOCTYPE RCC>\n<RCC version=\"1.0\">\n  <qresource prefix=\"qdarkstyle\">\n")
  string(APPEND _text "    <file alias=\"style.qss\">${QDARKSTYLE_DARK_DIR}/darkstyle.qss</file>\n")
  string(APPEND _text "  </qresource>\n  <qresource prefix=\"qss_icons/dark\">\n")
  foreach(_icon ${_icons})
    string(APPEND _text "    <file alias=\"rc/${_icon}\">${QDARKSTYLE_DARK_DIR}/rc/${_icon}</file>\n")
  endforeach()
  string(APPEND _text "  </qresource>\n</RCC>\n")
  file(WRITE ${_qrc}.new "${_text}")
  file(COPY_FILE ${_qrc}.new ${_qrc} ONLY_IF_DIFFERENT)
  set(${OUT_VAR} ${_qrc} PARENT_SCOPE)
endfunction()
