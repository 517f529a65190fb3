// shipdesk-sheet-reader FILE: the sheet "Sheet1" of an Excel 97-2003
// workbook, read with FreeXL in this process of its own, written to standard
// output in the grid's wire form (WorkbookHelper.h).
#include <cstdio>

#include "WorkbookHelper.h"

int main(int argc, char** argv) {
  if (argc != 2) return 2;
  return sheet::WriteWorkbookWithFreeXL(argv[1], stdout) && std::fflush(stdout) == 0 ? 0 : 1;
}
