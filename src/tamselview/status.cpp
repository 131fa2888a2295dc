// The status line and the output modes. Their timers run already; they do
// nothing until the status feature lands.

#include "tamselview.h"

void TamselView::UpdateStatus() {}
void TamselView::UpdateBMD() {}
