// Times typed into the now-playing table.

#include "tamselview.h"

#include "core/timepositions.h"

int TamselView::StringToMSecs(const std::string& Text) {
    return TimePositions::ReadTypedTime(Text).MSecs;
}
