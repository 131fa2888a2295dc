#pragma once
// Only tamselcore (src/core/) sees this folder, ahead of Qt's own. Every Qt GUI
// and widget header includes <QtGui/qtguiglobal.h> first, so in the core they
// all end here, however the include is spelt.

#error "src/core/ sees Qt Core only: code that needs Qt GUI or widgets belongs outside src/core/"
// A missing header stops the compiler at once, before the rest of Qt's
// headers bury the line above under follow-on errors.
#include "core_guard_stops_here"
