#pragma once
// The order import in the program: the worker started through the worker
// registry, reaching theApp and the main frame through CImportHost.

class CImportHost;

// The host the program's import worker uses.
CImportHost& AppImportHost();

// Starts the import worker; the caller has set theApp.m_bImporting. When no
// worker can start (the program is shutting down) the flag is cleared here.
void StartImportOrderThread();
