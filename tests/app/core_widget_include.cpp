// A file of src/core/ that reaches for a widget by its module path. The
// app.core_sees_qt_core_only test compiles it as tamselcore compiles its own
// files and expects the compiler to refuse it.

#include <QtWidgets/QWidget>
