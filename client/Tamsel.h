#pragma once
// Everything a caller of the unit client library needs.
#include "TamselEnums.h"
#include "TamselRecords.h"
#include "TamselSession.h"
