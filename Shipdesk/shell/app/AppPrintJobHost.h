#pragma once
// theApp as the host of the label print workers: its wait dialog, and the
// main frame that tells the page the result.

#include "PrintJobHost.h"

CPrintJobHost& AppPrintJobHost();
